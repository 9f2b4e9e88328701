/*
 * Builds the splash window's texts and bar positions for each stage of an update. The functions
 * keep no state; one bar is shared out between the stages so that it moves forward across them:
 * download fills 0 to 85, extraction 85 to 98, and applying shows 99. Stages without a measurable
 * share are marked indeterminate with percent 0.
 */
#include "updater/progress_text.h"

#include <algorithm>
#include <cstdio>

#include "app/text_util.h"

namespace winpatch {

namespace {

constexpr uint64_t downloadBarEnd = 85;
// Added to downloadBarEnd, this ends extraction at 98, just below the 99 of applying_record.
constexpr uint64_t extractBarSpan = 13;

// Only ASCII digits and signs pass through here.
std::wstring widen_ascii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring wide_number(int32_t value) { return widen_ascii(decimal(value)); }

} // namespace

std::wstring patch_title(int32_t version) {
    return L"Updating Client \u2014 Patch " + wide_number(version);
}

// Counts 1048576 bytes to the megabyte, so 1572864 gives "1.50 MB". Even the largest uint64_t fits
// the buffer with room to spare.
std::wstring megabytes(uint64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1048576.0);
    return widen_ascii(text);
}

ProgressInfo preparing_record() {
    return {L"VARNHOLT 6173", L"Preparing client files...", L"Checking local installation", 0,
            true};
}

ProgressInfo checking_record(int32_t currentVersion) {
    return {L"VARNHOLT 6173", L"Checking for updates...",
            L"Current version: v" + wide_number(currentVersion), 0, true};
}

ProgressInfo download_announce_record(int32_t patchVersion, const std::wstring& fileName,
                                      int32_t currentVersion) {
    return {patch_title(patchVersion), L"Downloading " + fileName + L"...",
            L"v" + wide_number(currentVersion) + L"  ->  v" + wide_number(patchVersion), 0, true};
}

ProgressInfo download_record(int32_t patchVersion, const std::wstring& fileName, uint64_t received,
                             uint64_t total) {
    ProgressInfo record;
    record.title = patch_title(patchVersion);
    // A total of 0 means the size is unknown: there is nothing to divide by, so only the received
    // amount is shown.
    if (total > 0) {
        const uint64_t shown = std::min<uint64_t>(received * 100 / total, 100);
        record.status = L"Downloading " + fileName + L" (" + widen_ascii(decimal_u64(shown)) + L"%)";
        record.detail = megabytes(received) + L" / " + megabytes(total);
        // The text shows the share of the download, the bar the share of the whole update: 50 of
        // 200 bytes reads 25%, but the bar stands at 50 * 85 / 200 = 21. Both are capped in case
        // more arrives than total promised.
        record.percent = static_cast<int>(std::min(received * downloadBarEnd / total, downloadBarEnd));
        record.indeterminate = false;
    } else {
        record.status = L"Downloading " + fileName + L"...";
        record.detail = megabytes(received) + L" downloaded";
        record.percent = 0;
        record.indeterminate = true;
    }
    return record;
}

bool extract_record(int32_t patchVersion, uint64_t done, uint64_t total, ProgressInfo& record) {
    // Reports every fourth entry and the last, so 10 files give records at 0, 4, 8 and 10. On
    // false the record is left as it was.
    if (total == 0 || (done % 4 != 0 && done != total)) {
        return false;
    }
    record.title = patch_title(patchVersion);
    record.status = L"Installing update...";
    record.detail = L"Extracted " + widen_ascii(decimal_u64(done)) + L" / " +
                    widen_ascii(decimal_u64(total)) + L" files";
    // For 4 of 10 files this is 85 + 4 * 13 / 10 = 90, rounded down.
    record.percent =
        static_cast<int>(downloadBarEnd + std::min(done * extractBarSpan / total, extractBarSpan));
    record.indeterminate = false;
    return true;
}

// Changes a record already filled: title and percent stay as they were, so the window still names
// the patch that failed.
void mark_download_failed(ProgressInfo& record, int32_t currentVersion) {
    record.status = L"Update failed \u2014 starting v" + wide_number(currentVersion);
    record.detail = L"Could not download update. Launching existing version.";
    record.indeterminate = true;
}

ProgressInfo applying_record(int32_t patchVersion) {
    return {patch_title(patchVersion), L"Applying update...", L"Replacing old client files", 99,
            false};
}

} // namespace winpatch
