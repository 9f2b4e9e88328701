// The file list parser and the delta record parser over any text. A parsed list has a version
// above 0, spans inside the archive in ascending order, and names the path rule leaves as they
// are; a parsed record formats back to a record that parses to the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "updater/delta_plan.h"
#include "updater/delta_record.h"
#include "updater/file_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    winpatch::FileList list;
    if (winpatch::parse_file_list(text, list)) {
        uint64_t end = 0;
        for (const winpatch::FileListEntry& entry : list.entries) {
            if (entry.spanOffset < end || entry.spanOffset + entry.spanLength > list.archiveSize ||
                entry.name.empty()) {
                std::abort();
            }
            end = entry.spanOffset + entry.spanLength;
        }
        if (list.version <= 0) {
            std::abort();
        }
        const winpatch::DeltaPlan plan = winpatch::plan_delta(list, {}, {});
        if (plan.fetchEntries != list.entries.size()) {
            std::abort();
        }
    }
    winpatch::DeltaRecord record;
    if (winpatch::parse_delta_record(text, record)) {
        winpatch::DeltaRecord again;
        if (!winpatch::parse_delta_record(winpatch::format_delta_record(record), again) ||
            again.done != record.done || again.version != record.version) {
            std::abort();
        }
    }
    return 0;
}
