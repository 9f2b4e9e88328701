#include "updater/signed_update.h"

#include <string>

#include "app/launcher_log.h"
#include "app/text_util.h"
#include "transport/http_download.h"
#include "updater/download_tries.h"
#include "updater/ecdsa_verify.h"
#include "updater/patch_signature.h"
#include "updater/sync_decision.h"
#include "updater/update_keys.h"

namespace winpatch {

namespace {

constexpr int32_t signatureConnectMs = 4500;
constexpr int32_t signatureTransferMs = 4500;

enum class SignatureFetch { done, missing, oversized, cancelled };

// The downloader keeps up to 4 MiB in memory; this stops the transfer as soon as more than a
// signature's worth is announced or has arrived. Its progress calls forward the caller's cancel.
SignatureFetch fetch_signature(const std::string& url, const std::atomic<bool>* cancelFlag,
                               std::string& text) {
    bool oversized = false;
    const Tries tries = run_two_tries(cancelFlag, [&] {
        text.clear();
        std::atomic<bool> stop{false};
        const ProgressFn guard = [&](uint64_t received, uint64_t total) {
            oversized = oversized || received > maxSignatureFileBytes ||
                        total > maxSignatureFileBytes;
            if (oversized || cancel_requested(cancelFlag)) {
                stop.store(true);
            }
        };
        const bool fetched = http_download(url, signatureConnectMs, signatureTransferMs, &text,
                                           nullptr, guard, &stop);
        if (cancel_requested(cancelFlag)) {
            return Try::over;
        }
        if (oversized || text.size() > maxSignatureFileBytes) {
            oversized = true;
            return Try::over;
        }
        return fetched ? Try::done : Try::again;
    });
    switch (tries) {
    case Tries::done:
        return SignatureFetch::done;
    case Tries::cancelled:
        return SignatureFetch::cancelled;
    case Tries::over:
        return SignatureFetch::oversized;
    case Tries::failed:
        break;
    }
    return SignatureFetch::missing;
}

bool refused(const char* check, const PatchEntry& entry, const std::string& detail = {}) {
    log_line(std::string("patch_worker: ") + check + " name=" + entry.file_name + detail);
    return false;
}

} // namespace

bool signed_update_accepted(const PatchEntry& entry, std::string_view keySetting,
                            std::string_view archive, const std::atomic<bool>* cancelFlag) {
    if (!signing_required(keySetting)) {
        return true;
    }
    std::string text;
    switch (fetch_signature(signature_url(entry.url), cancelFlag, text)) {
    case SignatureFetch::cancelled:
        return false;
    case SignatureFetch::missing:
        return refused("signature missing", entry);
    case SignatureFetch::oversized:
        return refused("signature malformed", entry);
    case SignatureFetch::done:
        break;
    }
    PatchSignature signature{};
    if (!decode_patch_signature(text, signature)) {
        return refused("signature malformed", entry);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data());
    if (!ecdsa_p256_verify(parse_update_keys(keySetting), signature, bytes, archive.size())) {
        return refused("signature wrong", entry);
    }
    // A validly signed older archive offered under a newer name would install an old client
    // and, with its high number, stop every later update.
    const int32_t version = archive_client_version(bytes, archive.size());
    if (version != entry.version) {
        return refused("version mismatch", entry, " archive_version=" + decimal(version));
    }
    return true;
}

SignatureCheck check_signature_file(const std::string& signatureUrl, std::string_view keySetting,
                                    std::string_view bytes, const std::atomic<bool>* cancelFlag) {
    std::string text;
    switch (fetch_signature(signatureUrl, cancelFlag, text)) {
    case SignatureFetch::cancelled:
        return SignatureCheck::cancelled;
    case SignatureFetch::missing:
        return SignatureCheck::missing;
    case SignatureFetch::oversized:
        return SignatureCheck::malformed;
    case SignatureFetch::done:
        break;
    }
    PatchSignature signature{};
    if (!decode_patch_signature(text, signature)) {
        return SignatureCheck::malformed;
    }
    if (!ecdsa_p256_verify(parse_update_keys(keySetting), signature,
                           reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        return SignatureCheck::wrong;
    }
    return SignatureCheck::verified;
}

} // namespace winpatch
