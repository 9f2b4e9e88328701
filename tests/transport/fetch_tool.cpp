// Fetches one https URL into memory with http_download and prints "ok <bytes>" or "failed".
//   fetch_tool.exe <url>
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/text_convert.h"
#include "transport/http_download.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        return 2;
    }
    std::string body;
    const bool ok =
        http_download(wide_to_utf8(argv[1]), 5000, 5000, &body, nullptr, ProgressFn(), nullptr);
    if (ok) {
        std::printf("ok %zu\n", body.size());
    } else {
        std::printf("failed %lu\n", GetLastError());
    }
    return 0;
}
