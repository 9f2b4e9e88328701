// Verifies patch signatures as the updater does (key setting parsed, signature file decoded,
// CNG verification), for the table in signature_test.py.
//   signature_tool.exe <cases file>
// Each line of the cases file: name, keys file, signature file, archive (tab-separated, UTF-8,
// Windows paths). Prints one line per case: "<name> keys=<usable keys> <result>" with result
// "verified", "malformed" (the signature file is refused before CNG sees it) or "wrong".
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/file_util.h"
#include "app/text_convert.h"
#include "updater/ecdsa_verify.h"
#include "updater/patch_signature.h"
#include "updater/update_keys.h"

namespace {

void out(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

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

} // namespace

int wmain(int argc, wchar_t** argv) {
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
