/*
 * Derives the five key file paths from a folder and a prefix, and the keygen command writes fresh
 * keys to them after checking that none of the chosen paths exists.
 */
#include "server/exchange/key_files.h"

#include <stdexcept>
#include <vector>

#include "server/exchange/public_key_blob.h"
#include "server/exchange/rsa_keys.h"
#include "server/exchange/strong_keys.h"
#include "server/file_io.h"

key_file_names key_files_in(const std::string& folder, const std::string& prefix) {
    // An empty folder means the working folder: folder "" and prefix "k" give "./k-private.pem".
    std::string base = (folder.empty() ? "." : folder) + "/" + prefix;
    return {base + "-private.pem", base + "-public.pem", base + "-public.blob", base + "-strong-private.pem",
            base + "-strong-public.pem"};
}

key_file_names write_new_key_files(const std::string& folder, const std::string& prefix, new_keys which) {
    key_file_names names = key_files_in(folder, prefix);
    const bool rsa = which == new_keys::both;
    std::vector<const std::string*> paths = {&names.strong_private_pem, &names.strong_public_pem};
    if (rsa) paths.insert(paths.begin(), {&names.private_pem, &names.public_pem, &names.public_blob});
    // Every path is checked before any key is made, so an existing file stops the command with
    // nothing written.
    for (const std::string* path : paths)
        if (file_exists(*path)) throw std::runtime_error(*path + " exists already; not overwritten");
    if (rsa) {
        evp_pkey_ptr key = generate_update_key();
        // The blob is built before any file is written, so a key that does not fit the blob throws
        // first.
        public_key_blob_t blob = public_key_blob(*key);
        write_new_file(names.private_pem, private_key_pem(*key), 0600);
        write_new_file(names.public_pem, public_key_pem(*key), 0644);
        write_new_file(names.public_blob, std::string(blob.begin(), blob.end()), 0644);
    }
    evp_pkey_ptr strong = generate_strong_key();
    write_new_file(names.strong_private_pem, private_key_pem(*strong), 0600);
    write_new_file(names.strong_public_pem, public_key_pem(*strong), 0644);
    return names;
}
