/*
 * Verifies an ECDSA P-256 signature through CNG: the bytes are hashed once with SHA-256, then the
 * digest is tried against the keys until one fits. A source that is not whole in memory is read in
 * small pieces, so a large file needs little of it. Each CNG handle goes into a scoped holder once
 * opened, which closes it on every return path. A CNG failure gives false, the same answer as a
 * signature that does not match.
 */
#include "updater/ecdsa_verify.h"

#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <cstring>
#include <string>

#include "app/scoped_handle.h"

namespace winpatch {

namespace {

struct AlgorithmTraits {
    using Handle = BCRYPT_ALG_HANDLE;
    static Handle invalid() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr; }
    static void close(Handle h) { BCryptCloseAlgorithmProvider(h, 0); }
};

struct HashTraits {
    using Handle = BCRYPT_HASH_HANDLE;
    static Handle invalid() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr; }
    static void close(Handle h) { BCryptDestroyHash(h); }
};

struct KeyTraits {
    using Handle = BCRYPT_KEY_HANDLE;
    static Handle invalid() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr; }
    static void close(Handle h) { BCryptDestroyKey(h); }
};

using Sha256 = std::array<uint8_t, 32>;

// BCryptHashData takes a 32-bit length, so the bytes go in pieces; bytes read from a file come in
// pieces of a MiB, so that hashing holds no more than that.
constexpr uint64_t hashPieceBytes = 0x40000000;
constexpr uint64_t filePieceBytes = 0x100000;

bool succeeded(NTSTATUS status) {
    // Success and informational codes of NTSTATUS are not negative; warnings and errors are.
    return status >= 0;
}

bool sha256(const ByteSource& source, Sha256& digest) {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!succeeded(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        return false;
    }
    const ScopedHandle<AlgorithmTraits> algorithm(opened);
    BCRYPT_HASH_HANDLE created = nullptr;
    if (!succeeded(BCryptCreateHash(algorithm.get(), &created, nullptr, 0, nullptr, 0, 0))) {
        return false;
    }
    // Declared after the algorithm's holder and so destroyed before it, while the provider is
    // still open.
    const ScopedHandle<HashTraits> hash(created);
    const uint64_t length = source.size();
    const uint64_t step = source.whole() != nullptr ? hashPieceBytes : filePieceBytes;
    std::string scratch;
    for (uint64_t at = 0; at < length; at += step) {
        // The last piece is whatever remains: a file of 2.5 MiB goes in as 1, 1 and 0.5 MiB. An
        // empty source skips the loop and gives the digest of no bytes.
        const uint64_t piece = length - at < step ? length - at : step;
        const uint8_t* bytes = nullptr;
        if (!source.view(at, static_cast<size_t>(piece), scratch, bytes) ||
            !succeeded(BCryptHashData(hash.get(), const_cast<PUCHAR>(bytes),
                                      static_cast<ULONG>(piece), 0))) {
            return false;
        }
    }
    return succeeded(BCryptFinishHash(hash.get(), digest.data(), digest.size(), 0));
}

// Digest and signature are taken by value because BCryptVerifySignature wants non-const pointers.
bool verify_with(BCRYPT_ALG_HANDLE algorithm, const UpdateKey& key, Sha256 digest,
                 PatchSignature signature) {
    // CNG's public key blob is a header, here with a coordinate length of 32, followed by X and Y.
    // The copy below fits only while a key is no longer than 64 bytes.
    std::array<uint8_t, sizeof(BCRYPT_ECCKEY_BLOB) + 64> blob{};
    const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, key.data(), key.size());
    BCRYPT_KEY_HANDLE imported = nullptr;
    if (!succeeded(BCryptImportKeyPair(algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &imported,
                                       blob.data(), blob.size(), 0))) {
        return false;
    }
    const ScopedHandle<KeyTraits> handle(imported);
    return succeeded(BCryptVerifySignature(handle.get(), nullptr, digest.data(), digest.size(),
                                           signature.data(), signature.size(), 0));
}

} // namespace

bool ecdsa_p256_verify(const std::vector<UpdateKey>& keys, const PatchSignature& signature,
                       const uint8_t* bytes, uint64_t length) {
    return ecdsa_p256_verify(keys, signature, MemoryBytes(bytes, length));
}

bool ecdsa_p256_verify(const std::vector<UpdateKey>& keys, const PatchSignature& signature,
                       const ByteSource& bytes) {
    Sha256 digest{};
    // Without keys nothing can verify, so the source is not even read.
    if (keys.empty() || !sha256(bytes, digest)) {
        return false;
    }
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!succeeded(BCryptOpenAlgorithmProvider(&opened, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) {
        return false;
    }
    const ScopedHandle<AlgorithmTraits> algorithm(opened);
    for (const UpdateKey& key : keys) {
        if (verify_with(algorithm.get(), key, digest, signature)) {
            return true;
        }
    }
    return false;
}

} // namespace winpatch
