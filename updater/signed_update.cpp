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

// The downloader stops one byte past a signature's size, so an oversized answer is neither
// read nor tried again.
SignatureFetch fetch_signature(const std::string& url, const std::atomic<bool>* cancelFlag,
                               std::string& text) {
    const Tries tries = run_two_tries(cancelFlag, [&] {
        text.clear();
        const BodyFetch fetched = http_download_capped(url, signatureConnectMs, signatureTransferMs,
                                                       text, maxSignatureFileBytes, cancelFlag);
        if (cancel_requested(cancelFlag)) {
            return Try::over;
        }
        if (fetched == BodyFetch::over_limit) {
            return Try::over;
        }
        return fetched == BodyFetch::done ? Try::done : Try::again;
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
                            const ByteSource& archive, const std::atomic<bool>* cancelFlag) {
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
    if (!ecdsa_p256_verify(parse_update_keys(keySetting), signature, archive)) {
        return refused("signature wrong", entry);
    }
    // A validly signed older archive offered under a newer name would install an old client
    // and, with its high number, stop every later update.
    const int32_t version = archive_client_version(archive);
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
