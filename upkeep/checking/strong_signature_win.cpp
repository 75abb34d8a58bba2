/*
 * Checks ECDSA P-256 signatures over SHA-256 digests through CNG functions that are found at run
 * time rather than linked. cng() fills a function table once; the handle deleters and helpers call
 * through it, and they are reached only after strong_signatures_checkable() has seen a complete
 * table. strong_signature_valid hashes the body, builds a public key blob from the 64-byte point,
 * imports it and verifies. Every CNG failure other than a non-matching signature becomes an
 * exception.
 */
#include "strong_signature_win.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "frame/api/exceptions.h"
#include "frame/handles_win.h"

namespace {

// CNG's entry points, looked up once; null members when the system has no CNG.
struct cng_functions {
    decltype(&BCryptOpenAlgorithmProvider) open_algorithm = nullptr;
    decltype(&BCryptCloseAlgorithmProvider) close_algorithm = nullptr;
    decltype(&BCryptGetProperty) get_property = nullptr;
    decltype(&BCryptCreateHash) create_hash = nullptr;
    decltype(&BCryptHashData) hash_data = nullptr;
    decltype(&BCryptFinishHash) finish_hash = nullptr;
    decltype(&BCryptDestroyHash) destroy_hash = nullptr;
    decltype(&BCryptImportKeyPair) import_key_pair = nullptr;
    decltype(&BCryptDestroyKey) destroy_key = nullptr;
    decltype(&BCryptVerifySignature) verify_signature = nullptr;

    // All ten must be found; a partial table counts as no CNG, because each check calls several of
    // them.
    bool complete() const {
        return open_algorithm && close_algorithm && get_property && create_hash && hash_data && finish_hash &&
               destroy_hash && import_key_pair && destroy_key && verify_signature;
    }
};

template <class Function>
void look_up(HMODULE module, const char* name, Function& function) {
    // A missing export leaves the member null; casting through void* turns FARPROC into the typed
    // pointer.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loads bcrypt.dll from the system folder only (never from the current or the
// application folder) and keeps it for the life of the process.
const cng_functions& cng() {
    // A function-local static is initialised once, and thread-safely, so concurrent first calls
    // share one lookup.
    static const cng_functions functions = [] {
        cng_functions f;
        wchar_t folder[MAX_PATH];
        UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        // Zero is a failure, and a length of MAX_PATH or more means the buffer was too small; in
        // either case the table stays empty.
        if (length == 0 || length >= MAX_PATH) return f;
        std::wstring path = std::wstring(folder, length) + L"\\bcrypt.dll";
        HMODULE module = LoadLibraryW(path.c_str());
        if (!module) return f;
        look_up(module, "BCryptOpenAlgorithmProvider", f.open_algorithm);
        look_up(module, "BCryptCloseAlgorithmProvider", f.close_algorithm);
        look_up(module, "BCryptGetProperty", f.get_property);
        look_up(module, "BCryptCreateHash", f.create_hash);
        look_up(module, "BCryptHashData", f.hash_data);
        look_up(module, "BCryptFinishHash", f.finish_hash);
        look_up(module, "BCryptDestroyHash", f.destroy_hash);
        look_up(module, "BCryptImportKeyPair", f.import_key_pair);
        look_up(module, "BCryptDestroyKey", f.destroy_key);
        look_up(module, "BCryptVerifySignature", f.verify_signature);
        return f;
    }();
    return functions;
}

// NTSTATUS codes CNG answers with.
constexpr NTSTATUS kSuccess = 0;
// The one status that means the signature does not match: strong_signature_valid answers false for
// it and throws for any other failure.
constexpr NTSTATUS kInvalidSignature = static_cast<NTSTATUS>(0xC000A000L);

// The status becomes both the exception's code and part of its text, zero-padded to eight hex
// digits (5 prints as 0x00000005); snprintf truncates the text to 96 bytes.
[[noreturn]] void throw_status(const char* step, NTSTATUS status) {
    char text[96];
    std::snprintf(text, sizeof text, "The strong signature could not be checked (%s: status 0x%08lX).", step,
                  static_cast<unsigned long>(status));
    throw exception_win32(static_cast<uint32_t>(status), text);
}

void check(const char* step, NTSTATUS status) {
    if (status != kSuccess) throw_status(step, status);
}

// Deleters for the CNG handles, so that each handle is released on every path, including the
// throws from check().
struct algorithm_closer {
    void operator()(void* handle) const { cng().close_algorithm(handle, 0); }
};
struct hash_destroyer {
    void operator()(void* handle) const { cng().destroy_hash(handle); }
};
struct key_destroyer {
    void operator()(void* handle) const { cng().destroy_key(handle); }
};
using algorithm_t = std::unique_ptr<void, algorithm_closer>;
using hash_t = std::unique_ptr<void, hash_destroyer>;
using key_t = std::unique_ptr<void, key_destroyer>;

algorithm_t open_algorithm(const wchar_t* name) {
    BCRYPT_ALG_HANDLE handle = nullptr;
    check("opening an algorithm", cng().open_algorithm(&handle, name, nullptr, 0));
    return algorithm_t(handle);
}

std::vector<uint8_t> sha256(const std::vector<uint8_t>& body) {
    algorithm_t algorithm = open_algorithm(BCRYPT_SHA256_ALGORITHM);
    // The hash object's memory is the caller's (Vista needs it so).
    DWORD object_size = 0, got = 0;
    // The provider first reports how large the hash object must be. `object` is declared before
    // `hash`, so the hash handle is destroyed while its memory still exists.
    check("hashing", cng().get_property(algorithm.get(), BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&object_size),
                                        sizeof object_size, &got, 0));
    std::vector<uint8_t> object(object_size);
    BCRYPT_HASH_HANDLE raw = nullptr;
    check("hashing", cng().create_hash(algorithm.get(), &raw, object.data(), object_size, nullptr, 0, 0));
    hash_t hash(raw);
    // A body is at most a few megabytes, far below ULONG's range.
    check("hashing", cng().hash_data(hash.get(), const_cast<PUCHAR>(body.data()), static_cast<ULONG>(body.size()), 0));
    // SHA-256 digests are 32 bytes, and finish_hash is given exactly that length.
    std::vector<uint8_t> digest(32);
    check("hashing", cng().finish_hash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0));
    return digest;
}

}  // namespace

bool strong_signatures_checkable() { return cng().complete(); }

bool strong_signature_valid(const std::vector<uint8_t>& body, const std::vector<uint8_t>& signature,
                            const uint8_t (&public_point)[64]) {
    // Throwing instead of answering false keeps a system without CNG apart from a signature that
    // does not verify.
    if (!strong_signatures_checkable())
        throw exception_win32(ERROR_NOT_SUPPORTED, "Strong signatures cannot be checked on this system.");
    // Returns before any hashing or key import.
    if (signature.size() != 64) return false;
    std::vector<uint8_t> digest = sha256(body);

    algorithm_t algorithm = open_algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
    // A CNG public key blob: its header, then X and Y.
    uint8_t blob[sizeof(BCRYPT_ECCKEY_BLOB) + sizeof public_point];
    // The second field is the byte length of each coordinate: 32 for X and 32 for Y, which follow
    // the header, so the blob is the header plus 64 bytes.
    BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
    std::memcpy(blob, &header, sizeof header);
    std::memcpy(blob + sizeof header, public_point, sizeof public_point);
    BCRYPT_KEY_HANDLE raw = nullptr;
    check("importing the key",
          cng().import_key_pair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &raw, blob, sizeof blob, 0));
    key_t key(raw);
    // The digest is verified directly, with no padding information, which ECDSA does not use.
    NTSTATUS status =
        cng().verify_signature(key.get(), nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                               const_cast<PUCHAR>(signature.data()), static_cast<ULONG>(signature.size()), 0);
    if (status == kSuccess) return true;
    if (status == kInvalidSignature) return false;
    throw_status("verifying", status);
}
