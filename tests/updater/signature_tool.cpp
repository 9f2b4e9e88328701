// Verifies patch signatures as the updater does, for signature_test.py.
//   signature_tool.exe <cases file>
// Each line of the cases file: name, keys file, signature file, archive (tab-separated, UTF-8,
// Windows paths). Prints one line per case: "<name> keys=<usable keys> <result>" with result
// "verified", "malformed" (the signature file is refused before CNG sees it) or "wrong".
//   signature_tool.exe fetch <keys file> <archive> <archive URL> <offered version> <log file>
//                      [cancel after ms]
// Runs the updater's whole check (signature fetched from beside the URL, verified, version
// compared), logging to the log file, and prints "accepted" or "refused", then "ms=<n>", the
// milliseconds it took. The cancel flag is set from another thread after the given time.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include <atomic>
#include <cwchar>

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/text_convert.h"
#include "transport/archive_file.h"
#include "updater/ecdsa_verify.h"
#include "updater/patch_signature.h"
#include "tests/support/console_out.h"
#include "updater/signed_update.h"
#include "updater/update_keys.h"

namespace {

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

std::string file_text(const std::string& path) {
    std::string text;
    if (!read_whole_file(utf8_to_wide(path), text)) {
        out("cannot read " + path);
        ExitProcess(2);
    }
    return text;
}

struct Cancel {
    std::atomic<bool> flag{false};
    DWORD afterMs = 0;
};

DWORD WINAPI cancel_later(LPVOID parameter) {
    auto* cancel = static_cast<Cancel*>(parameter);
    Sleep(cancel->afterMs);
    cancel->flag.store(true);
    return 0;
}

int fetch_and_check(int argc, wchar_t** argv) {
    if (argc != 7 && argc != 8) {
        return 2;
    }
    const std::string keys = file_text(wide_to_utf8(argv[2]));
    // As the updater reads a downloaded archive: from its file, in pieces.
    ArchiveFile archive;
    if (!archive.open(argv[3])) {
        return 3;
    }
    winpatch::PatchEntry entry;
    entry.url = wide_to_utf8(argv[4]);
    entry.version = static_cast<int32_t>(std::wcstol(argv[5], nullptr, 10));
    const size_t slash = entry.url.rfind('/');
    entry.file_name = entry.url.substr(slash + 1, entry.url.find('?') - slash - 1);
    app_state().logPath = argv[6];
    // Static: the cancelling thread may outlive this call.
    static Cancel cancel;
    if (argc == 8) {
        cancel.afterMs = static_cast<DWORD>(std::wcstol(argv[7], nullptr, 10));
        CloseHandle(CreateThread(nullptr, 0, cancel_later, &cancel, 0, nullptr));
    }
    const ULONGLONG start = GetTickCount64();
    winpatch::Refusal refusal = winpatch::Refusal::none;
    const bool accepted =
        winpatch::signed_update_accepted(entry, keys, archive, &cancel.flag, refusal);
    const ULONGLONG took = GetTickCount64() - start;
    out(accepted ? "accepted" : "refused");
    out("ms=" + std::to_string(took));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wcscmp(argv[1], L"fetch") == 0) {
        return fetch_and_check(argc, argv);
    }
    if (argc != 2) {
        return 2;
    }
    std::string cases;
    if (!read_whole_file(argv[1], cases)) {
        return 2;
    }
    for (const std::string& line : split(cases, '\n')) {
        const std::vector<std::string> fields = split(line, '\t');
        if (fields.size() != 4) {
            continue;
        }
        const std::vector<winpatch::UpdateKey> keys =
            winpatch::parse_update_keys(file_text(fields[1]));
        const std::string signatureText = file_text(fields[2]);
        const std::string archive = file_text(fields[3]);
        winpatch::PatchSignature signature{};
        const char* result = "malformed";
        if (winpatch::decode_patch_signature(signatureText, signature)) {
            result = winpatch::ecdsa_p256_verify(keys, signature,
                                                 reinterpret_cast<const uint8_t*>(archive.data()),
                                                 archive.size())
                         ? "verified"
                         : "wrong";
        }
        out(fields[0] + " keys=" + std::to_string(keys.size()) + " " + result);
    }
    return 0;
}
