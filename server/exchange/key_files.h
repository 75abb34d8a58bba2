// The keygen command: new key pairs written as files in one folder, named from a
// prefix (default "update-key"):
//   PREFIX-private.pem         the RSA update key's private half (PKCS #8 PEM, owner only)
//   PREFIX-public.pem          its public half (SubjectPublicKeyInfo PEM)
//   PREFIX-public.blob         the 84 bytes the client embeds (public_key_blob.h)
//   PREFIX-strong-private.pem  the strong key's private half (P-256, PKCS #8 PEM, owner only)
//   PREFIX-strong-public.pem   its public half (SubjectPublicKeyInfo PEM), which the client embeds
// Existing files are never overwritten: losing a deployed private key would strand
// every installed client. A deployment that has its RSA key adds the strong key alone.
#pragma once

#include <string>

struct key_file_names {
    std::string private_pem;
    std::string public_pem;
    std::string public_blob;
    std::string strong_private_pem;
    std::string strong_public_pem;
};

key_file_names key_files_in(const std::string& folder, const std::string& prefix);

enum class new_keys { both, strong_only };

// Writes the files of `which` (both: all five; strong_only: the two strong ones), or
// none of them when one exists already. Throws std::runtime_error when a file exists
// already or cannot be written.
key_file_names write_new_key_files(const std::string& folder, const std::string& prefix,
                                   new_keys which = new_keys::both);
