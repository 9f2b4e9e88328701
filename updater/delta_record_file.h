// The record of a differential update on disk while its entries are fetched: written whole once,
// then one line appended for each entry as soon as it is checked, so that a launcher killed at
// any moment keeps every entry it finished, at the cost of one short write per entry (not a
// rewrite of the whole record).
#pragma once

#include <string>

#include "updater/delta_record.h"

namespace winpatch {

class DeltaRecordFile {
  public:
    // Replaces the file at `path` with `record` as one act; false when that fails (another
    // program holds the file, the disk is full).
    bool start(const std::wstring& path, const DeltaRecord& record);

    // Appends "done <name>"; false when the file cannot be opened or the write fails.
    bool add(const std::string& name) const;

  private:
    std::wstring path_;
};

} // namespace winpatch
