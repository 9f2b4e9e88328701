/*
 * Fetches the rollout file that lies beside the patch list and decides whether it counts. The text
 * passes through the download, the signature check when keys are set, the parser and the serial
 * check, in that order, and the first failure ends the run with a logged reason. The highest
 * serial accepted is kept in the data folder, which lets a later call turn down an older file that
 * still verifies.
 */
#include "updater/rollout_fetch.h"

#include "app/decimal_number.h"
#include "app/file_util.h"
#include "app/text_convert.h"
#include "app/launcher_log.h"
#include "app/text_util.h"
#include "transport/http_download.h"
#include "updater/download_tries.h"
#include "updater/patch_list.h"
#include "updater/patch_signature.h"
#include "updater/signed_update.h"
#include "updater/update_keys.h"

namespace winpatch {

namespace {

constexpr int32_t rolloutConnectMs = 4500;
constexpr int32_t rolloutTransferMs = 4500;

std::wstring serial_path(const std::wstring& dataRoot) {
    return join_path(dataRoot, L"\\rollout_serial.txt");
}

// The highest serial seen; 0 when none is kept (or the record is damaged: the next accepted
// file's serial replaces it).
uint64_t seen_serial(const std::wstring& dataRoot) {
    std::string text;
    uint64_t serial = 0;
    if (!is_regular_file(serial_path(dataRoot)) || !read_whole_file(serial_path(dataRoot), text)) {
        return 0;
    }
    // fetch_rollout ends the record with one LF, which is taken off here before the digits are
    // parsed.
    if (ends_with(text, "\n")) {
        text.pop_back();
    }
    return parse_decimal(text, maxRolloutSerial, serial) ? serial : 0;
}

// Starts from a new RolloutRead, so a file that was parsed and then turned down for its serial
// does not reach the caller: `file` is back at serial 0 with nothing recalled.
RolloutRead ignored(const char* reason) {
    log_line(std::string("patch_worker: rollout ignored reason=") + reason);
    RolloutRead read;
    read.state = RolloutState::ignored;
    return read;
}

} // namespace

RolloutRead fetch_rollout(const std::string& patchUrl, const std::wstring& dataRoot,
                          std::string_view keySetting, uint64_t tick,
                          const std::atomic<bool>* cancelFlag) {
    RolloutRead read;
    const std::string url = patch_list_request_url(resolve_url(patchUrl, "rollout.txt"), tick);
    std::string text;
    const BodyFetch fetched =
        http_download_capped(url, rolloutConnectMs, rolloutTransferMs, text, maxRolloutFileBytes,
                             cancelFlag, CachePolicy::pastCaches);
    // Tested before the transfer's own result, so that a cancelled download is reported as
    // cancelled and not logged as unreachable.
    if (cancel_requested(cancelFlag)) {
        read.state = RolloutState::cancelled;
        return read;
    }
    switch (fetched) {
    case BodyFetch::done:
        break;
    case BodyFetch::refused: // 404 and the like: the host has no rollout file
        // `read` still has its default state here, which is absent.
        return read;
    case BodyFetch::over_limit:
        return ignored("too-large");
    case BodyFetch::failed:
        // The list came a moment ago: a file that does not come now may recall what the list
        // offers, so nothing is decided without it.
        return ignored("unreachable");
    }
    // The signature is checked over the text exactly as received and before parsing, so with
    // signing required the parser sees only verified bytes.
    if (signing_required(keySetting)) {
        switch (check_signature_file(signature_url(url), keySetting, text, cancelFlag,
                                     CachePolicy::pastCaches)) {
        case SignatureCheck::verified:
            break;
        case SignatureCheck::cancelled:
            read.state = RolloutState::cancelled;
            return read;
        case SignatureCheck::missing:
            return ignored("signature-missing");
        case SignatureCheck::malformed:
            return ignored("signature-malformed");
        case SignatureCheck::wrong:
            return ignored("signature-wrong");
        }
    }
    if (!parse_rollout_file(text, read.file)) {
        return ignored("malformed");
    }
    const uint64_t seen = seen_serial(dataRoot);
    // An equal serial passes, because the same file is fetched again until a new one is published.
    // With 7 on record, 6 is ignored, 7 is accepted without a write, and 8 is accepted and
    // recorded.
    if (read.file.serial < seen) {
        return ignored("serial-older");
    }
    // The record moves only after the signature and the parse have passed. Were it written
    // earlier, a bad file with a huge serial would shut out the real ones that follow.
    if (read.file.serial > seen) {
        replace_file(serial_path(dataRoot), decimal_u64(read.file.serial) + "\n");
    }
    read.state = RolloutState::accepted;
    return read;
}

} // namespace winpatch
