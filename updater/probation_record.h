// The probation record: which client is on trial since the last update, which one it replaced,
// and how its starts went. Also the list of versions that failed their trial. Pure: the files are
// read and written by updater/probation_files.cpp, and the parser is fed damaged copies in tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace winpatch {

struct ProbationRecord {
    int32_t version = 0;   // the client on trial, installed in the client folder
    int32_t previous = 0;  // the client kept beside it in dist_prev
    int32_t failedStarts = 0;
    // A start of the trial client began and has reached no verdict yet. Still set at the next
    // start means that start ended without one: the launcher crashed or was killed.
    bool startOpen = false;
    // The trial client reached its login screen: only the clean-up is left.
    bool committed = false;
};

bool operator==(const ProbationRecord& a, const ProbationRecord& b);

// "version=V\nprevious=P\nfailed_starts=F\nstart_open=0|1\ncommitted=0|1\n".
std::string format_probation(const ProbationRecord& record);

// False for anything that is not exactly what format_probation writes (a torn or edited file):
// every key once, in that order, plain decimal, versions above 0.
bool parse_probation(std::string_view text, ProbationRecord& record);

// Held versions: one positive decimal per line. Lines that are not are skipped.
std::vector<int32_t> parse_held_versions(std::string_view text);
std::string format_held_versions(const std::vector<int32_t>& versions);

// The list with `version` added once; only the newest maxHeldVersions are kept.
constexpr size_t maxHeldVersions = 32;
std::vector<int32_t> with_held_version(std::vector<int32_t> versions, int32_t version);

} // namespace winpatch
