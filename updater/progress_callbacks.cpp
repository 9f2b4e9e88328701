/*
 * Adapts byte and entry counts to progress records for a sink, which may be empty: then the
 * callbacks do nothing.
 */
#include "updater/progress_callbacks.h"

#include "app/text_convert.h"
#include "updater/progress_text.h"

namespace winpatch {

ProgressFn download_progress(const PatchEntry& entry, const ProgressSink& sink) {
    return [&entry, &sink](uint64_t received, uint64_t total) {
        if (sink) {
            sink(download_record(entry.version, utf8_to_wide(entry.file_name), received, total));
        }
    };
}

ProgressFn extract_progress(const PatchEntry& entry, const ProgressSink& sink) {
    return [&entry, &sink](uint64_t done, uint64_t total) {
        ProgressInfo record;
        // False for the entries extract_record passes over; the sink hears nothing of those.
        if (sink && extract_record(entry.version, done, total, record)) {
            sink(record);
        }
    };
}

} // namespace winpatch
