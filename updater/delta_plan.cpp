/*
 * Plans by content, not by name: held files are indexed by size and SHA-256, entries not yet
 * staged are looked up there, and those without a match are grouped into byte ranges. The grouping
 * compares an entry with the last range only, so it relies on the list being in ascending archive
 * order.
 */
#include "updater/delta_plan.h"

#include <map>
#include <utility>

namespace winpatch {

namespace {

using ContentKey = std::pair<uint64_t, Sha256Digest>;

} // namespace

DeltaPlan plan_delta(const FileList& list, const std::vector<HeldFile>& held,
                     const std::vector<bool>& staged) {
    std::multimap<ContentKey, size_t> byContent;
    for (size_t i = 0; i < held.size(); ++i) {
        byContent.emplace(ContentKey(held[i].size, held[i].sha256), i);
    }
    DeltaPlan plan;
    plan.sources.assign(list.entries.size(), EntrySource::fetch);
    plan.keptFrom.assign(list.entries.size(), 0);
    for (size_t e = 0; e < list.entries.size(); ++e) {
        const FileListEntry& entry = list.entries[e];
        plan.stagedBytes += entry.size;
        if (e < staged.size() && staged[e]) {
            plan.sources[e] = EntrySource::staged;
            continue;
        }
        const auto [begin, end] = byContent.equal_range(ContentKey(entry.size, entry.sha256));
        for (auto it = begin; it != end; ++it) {
            // The first match is taken whatever its name; a later one replaces it only when it
            // bears the entry's own name.
            if (plan.sources[e] == EntrySource::fetch || held[it->second].name == entry.name) {
                plan.sources[e] = EntrySource::keep;
                plan.keptFrom[e] = it->second;
            }
        }
    }
    for (size_t e = 0; e < list.entries.size(); ++e) {
        if (plan.sources[e] != EntrySource::fetch) {
            continue;
        }
        const FileListEntry& entry = list.entries[e];
        ++plan.fetchEntries;
        if (!plan.ranges.empty()) {
            FetchRange& last = plan.ranges.back();
            const uint64_t lastEnd = last.offset + last.length;
            const uint64_t merged = entry.spanOffset + entry.spanLength - last.offset;
            // Spans 0 to 1000 and 5000 to 6000 leave a gap of 4000, below 16384, so one range of
            // 6000 bytes covers both. An offset before lastEnd would wrap to a huge gap and start
            // a new range.
            if (entry.spanOffset - lastEnd <= mergeGapBytes && merged <= maxRangeBytes) {
                last.length = merged;
                last.entries.push_back(e);
                continue;
            }
        }
        plan.ranges.push_back(FetchRange{entry.spanOffset, entry.spanLength, {e}});
    }
    for (const FetchRange& range : plan.ranges) {
        plan.fetchBytes += range.length;
    }
    return plan;
}

bool fetch_too_large(const DeltaPlan& plan, const FileList& list) {
    // Dividing first keeps the product from overflowing, and the second term makes up for the
    // remainder: for 250 bytes, 2 * 60 + 50 * 60 / 100 = 150.
    return plan.fetchBytes > list.archiveSize / 100 * 60 + list.archiveSize % 100 * 60 / 100;
}

} // namespace winpatch
