// The rollout file beside the patch list: which share of the players each version reaches and
// which versions are taken back. Its text:
//   varnholt-rollout 1
//   serial S              (once; a positive number that only grows from one file to the next)
//   version N percent P   (P from 1 to 100; a version not named is at 100)
//   recall N
// Lines end at LF (a CR before it is allowed); empty lines are skipped. Pure.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace winpatch {

struct RolloutFile {
    uint64_t serial = 0;                 // 0: no file (every version at 100, nothing recalled)
    std::map<int32_t, int32_t> percents; // version -> share in percent
    std::set<int32_t> recalled;

    bool is_recalled(int32_t version) const { return recalled.count(version) != 0; }
    int32_t percent_of(int32_t version) const;
};

// Largest rollout file fetched.
constexpr size_t maxRolloutFileBytes = 64 * 1024;

// Largest serial taken (a value every tool and record writes without overflow).
constexpr uint64_t maxRolloutSerial = 999999999999999999ULL;

// False, with `file` untouched, when the text is not a rollout file: a wrong first line, a line
// of no known form, a number with a sign, blanks or leading zeros, a version of 0, a share
// outside 1 to 100, a serial of 0 or none or two, a version given two shares.
bool parse_rollout_file(std::string_view text, RolloutFile& file);

// The rollout file's text (the tool's form; parse_rollout_file reads it back as the same file).
std::string format_rollout_file(const RolloutFile& file);

} // namespace winpatch
