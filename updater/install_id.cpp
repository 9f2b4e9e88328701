#include "updater/install_id.h"

#include <windows.h>

#include <bcrypt.h>

#include "app/file_util.h"
#include "app/text_convert.h"
#include "updater/rollout_share.h"

namespace winpatch {

std::string ensure_install_id(const std::wstring& dataRoot) {
    const std::wstring path = join_path(dataRoot, L"\\install_id.txt");
    std::string text;
    std::string id;
    if (is_regular_file(path) && read_whole_file(path, text) && parse_install_id(text, id)) {
        return id;
    }
    InstallIdBytes bytes{};
    BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    id = format_install_id(bytes);
    replace_file(path, id + "\n");
    return id;
}

} // namespace winpatch
