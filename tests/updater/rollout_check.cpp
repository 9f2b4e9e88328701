// Reads a rollout file with the updater's own parser, for rollout_tool_test.py.
//   rollout_check <rollout.txt>
// Prints the file as the updater formats it and ends with 0, or ends with 1 when it does not
// parse.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "updater/rollout_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    winpatch::RolloutFile file;
    if (!in.good() && !in.eof()) {
        return 1;
    }
    if (!winpatch::parse_rollout_file(text, file)) {
        std::printf("does not parse\n");
        return 1;
    }
    std::printf("%s", winpatch::format_rollout_file(file).c_str());
    return 0;
}
