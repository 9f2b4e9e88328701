// The body of one range request of a differential update as it arrives, routed to the entries
// whose spans it carries: each entry inflated, hashed and written to its staged file on the way,
// and recorded as fetched as soon as its last byte checks, so that neither a request nor an entry
// is held whole in memory and a stop inside a request loses only the entry it was in.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/scoped_handle.h"
#include "updater/delta_entry.h"
#include "updater/delta_record_file.h"
#include "updater/file_list.h"

namespace winpatch {

enum class StagingFault { none, entryBad, writeFailed, diskFull, recordFailed };

class RangeStaging {
  public:
    RangeStaging(const FileList& list, const std::wstring& clientDir, DeltaRecordFile& record,
                 std::set<std::string>& done);
    ~RangeStaging();

    // A request whose body starts at archive offset `offset` and carries the spans of `entries`
    // (list indices, in archive order, none before `offset`).
    void begin(uint64_t offset, std::vector<size_t> entries);

    // The next bytes of the body; false (with fault() saying why) stops the request.
    bool take(const char* data, size_t size);

    // True when every entry of the request was staged and recorded.
    bool complete() const { return next_ == entries_.size(); }
    StagingFault fault() const { return fault_; }

    // Ends the entry being written, if any, and removes its unfinished file.
    void abandon();

  private:
    bool open_entry(const FileListEntry& entry);
    bool close_entry(const FileListEntry& entry);
    bool stop(StagingFault fault);

    const FileList& list_;
    const std::wstring& clientDir_;
    DeltaRecordFile& record_;
    std::set<std::string>& done_;
    std::vector<size_t> entries_;
    size_t next_ = 0;
    uint64_t at_ = 0;
    std::unique_ptr<SpanEntryReader> reader_;
    ScopedFile file_;
    std::wstring filePath_;
    StagingFault fault_ = StagingFault::none;
};

} // namespace winpatch
