// read_zip_entry for the names the launcher asks for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "transport/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* name : {"version.txt", "server.json", "index.html"}) {
        std::string out;
        read_zip_entry(data, size, name, out);
    }
    return 0;
}
