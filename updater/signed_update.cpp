/*
 * Decides whether fetched update bytes may be used, by signature and by version. Both public
 * signature checks end in check_signature, which downloads the signature text, decodes it and
 * verifies it over the caller's bytes, stopping at the first step that fails. For an archive, a
 * verified signature is followed by a comparison of the version inside it with the one the patch
 * entry offers. A key setting that requires no signing lets signed_update_accepted and
 * staged_version_accepted return true before anything is fetched or read. Nothing is kept between
 * calls: results travel through return values and the `refusal` argument.
 */
#include "updater/signed_update.h"

#include <string>

#include "app/launcher_log.h"
#include "app/text_util.h"
#include "transport/http_download.h"
#include "updater/download_tries.h"
#include "updater/ecdsa_verify.h"
#include "updater/patch_signature.h"
#include "updater/server_manifest_files.h"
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
                               CachePolicy caches, std::string& text) {
    const Tries tries = run_two_tries(cancelFlag, [&] {
        // Each attempt starts from an empty text, so whatever a broken first download left behind
        // cannot become part of the second one's signature.
        text.clear();
        const BodyFetch fetched =
            http_download_capped(url, signatureConnectMs, signatureTransferMs, text,
                                 maxSignatureFileBytes, cancelFlag, caches);
        // Looked at before the download's own result, so a transfer cut short by a cancel is not
        // taken for a failure worth another attempt.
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
    // Any download that neither completed nor passed the size limit ends up here once the attempts
    // are used up, so missing covers a dropped connection as well as an absent file. That is why
    // signed_update_accepted records no refusal for it.
    return SignatureFetch::missing;
}

// The signature file at `url` fetched, decoded and verified over `bytes` with the build's keys.
SignatureCheck check_signature(const std::string& url, std::string_view keySetting,
                               const ByteSource& bytes, const std::atomic<bool>* cancelFlag,
                               CachePolicy caches = CachePolicy::cached) {
    std::string text;
    switch (fetch_signature(url, cancelFlag, caches, text)) {
    case SignatureFetch::cancelled:
        return SignatureCheck::cancelled;
    case SignatureFetch::missing:
        return SignatureCheck::missing;
    case SignatureFetch::oversized:
        // A file too large to be a signature is treated like one that does not decode, so for an
        // archive it counts as a refusal of the content and not as a failed download.
        return SignatureCheck::malformed;
    case SignatureFetch::done:
        break;
    }
    PatchSignature signature{};
    if (!decode_patch_signature(text, signature)) {
        return SignatureCheck::malformed;
    }
    if (!ecdsa_p256_verify(parse_update_keys(keySetting), signature, bytes)) {
        return SignatureCheck::wrong;
    }
    return SignatureCheck::verified;
}

// The result is false in every case, so a caller can log and refuse in one return statement.
// `detail` follows the file name directly and must bring its own leading space, as in
// version_refused.
bool refused(const char* check, const PatchEntry& entry, const std::string& detail = {}) {
    log_line(std::string("patch_worker: ") + check + " name=" + entry.file_name + detail);
    return false;
}

bool version_refused(const PatchEntry& entry, int32_t version) {
    return refused("version mismatch", entry, " archive_version=" + decimal(version));
}

} // namespace

bool signed_update_accepted(const PatchEntry& entry, std::string_view keySetting,
                            const ByteSource& archive, const std::atomic<bool>* cancelFlag,
                            Refusal& refusal) {
    // Cleared before the first return, so a caller that reuses its variable does not see the
    // refusal of an earlier archive.
    refusal = Refusal::none;
    if (!signing_required(keySetting)) {
        return true;
    }
    switch (check_signature(signature_url(entry.url), keySetting, archive, cancelFlag)) {
    case SignatureCheck::cancelled:
        return false;
    case SignatureCheck::missing:
        return refused("signature missing", entry);
    case SignatureCheck::malformed:
        refusal = Refusal::signatureMalformed;
        return refused("signature malformed", entry);
    case SignatureCheck::wrong:
        refusal = Refusal::signatureWrong;
        return refused("signature wrong", entry);
    case SignatureCheck::verified:
        break;
    }
    // A validly signed older archive offered under a newer name would install an old client
    // and, with its high number, stop every later update.
    const int32_t version = archive_client_version(archive);
    // Equality is required, so a higher number inside the archive is refused as well as a lower
    // one. With an entry offering 1205 and a version.txt that says 1190, the log line ends in
    // archive_version=1190. An archive without a version.txt counts as 1000, and one with clashing
    // names as -1.
    if (version != entry.version) {
        refusal = Refusal::versionMismatch;
        return version_refused(entry, version);
    }
    return true;
}

bool staged_version_accepted(const PatchEntry& entry, std::string_view keySetting,
                             const std::wstring& stagedClient) {
    if (!signing_required(keySetting)) {
        return true;
    }
    const int32_t version = read_client_version(stagedClient, unversionedClient);
    // version_refused runs only on a mismatch, and its false becomes the result, so the refusal
    // and its log line come together.
    return version == entry.version || version_refused(entry, version);
}

// Unlike the two functions above, this one does not ask signing_required: the signature is fetched
// even when the setting names no keys, so that question is left to the caller.
SignatureCheck check_signature_file(const std::string& signatureUrl, std::string_view keySetting,
                                    std::string_view bytes, const std::atomic<bool>* cancelFlag,
                                    CachePolicy caches) {
    // The temporary MemoryBytes lives until check_signature returns, and the verification is
    // finished by then, so `bytes` has to stay valid only for this call.
    return check_signature(
        signatureUrl, keySetting,
        MemoryBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), cancelFlag,
        caches);
}

} // namespace winpatch
