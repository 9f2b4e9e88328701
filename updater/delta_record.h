// The record kept beside a differential update's staged entries, so that a later start offered
// the same archive goes on where an earlier one stopped. Pure.
//
// Text, each line ended by LF:
//   varnholt-delta 1
//   version <N>
//   archive <sha256 of the archive, as the file list gives it>
//   done <name>          (one line per entry fetched, checked and staged, appended as each is)
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "updater/sha256.h"

namespace winpatch {

struct DeltaRecord {
    int32_t version = 0;
    Sha256Digest archiveSha256{};
    std::set<std::string> done;
};

std::string format_delta_record(const DeltaRecord& record);

// False when the text is not a whole record (a damaged record counts as none); an unfinished last
// line (no LF) is left out.
bool parse_delta_record(std::string_view text, DeltaRecord& record);

} // namespace winpatch
