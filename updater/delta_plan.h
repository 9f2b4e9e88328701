// Which entries of a file list an update takes from files it already holds and which it
// fetches, and the byte ranges it asks the host for. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "updater/file_list.h"

namespace winpatch {

// A file the updater holds: one of the installed client (by its relative "/" name), hashed.
struct HeldFile {
    std::string name;
    uint64_t size = 0;
    Sha256Digest sha256{};
};

enum class EntrySource { fetch, keep, staged };

// One request: the spans of the entries to fetch (list indices, in archive order) and the gaps
// between them.
struct FetchRange {
    uint64_t offset = 0;
    uint64_t length = 0;
    std::vector<size_t> entries;
};

struct DeltaPlan {
    std::vector<EntrySource> sources; // per list entry
    std::vector<size_t> keptFrom;     // per list entry: index into the held files (keep only)
    std::vector<FetchRange> ranges;
    uint64_t fetchBytes = 0;  // the ranges' lengths together
    uint64_t stagedBytes = 0; // the whole staged client's size
    size_t fetchEntries = 0;
};

// Gaps up to this size between two spans to fetch are fetched with them, one request instead of
// two; a request grows to at most maxRangeBytes unless one entry alone is larger.
constexpr uint64_t mergeGapBytes = 16 * 1024;
constexpr uint64_t maxRangeBytes = 8u << 20;

// `staged` (per list entry, or empty) marks entries already fetched and checked. Every other
// entry whose size and SHA-256 a held file has is kept (a held file of the same name first).
DeltaPlan plan_delta(const FileList& list, const std::vector<HeldFile>& held,
                     const std::vector<bool>& staged);

// True when the ranges add up to more than 60 % of the archive: the whole archive is then
// cheaper to fetch than the pieces, counting the requests.
bool fetch_too_large(const DeltaPlan& plan, const FileList& list);

} // namespace winpatch
