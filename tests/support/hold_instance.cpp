// Holds the launcher's data folder the way a running launcher does (its mutex and the record of
// its process id), as a program that is not the launcher and shows no window.
// Usage: hold_instance.exe. Prints "held" and holds the folder until its standard
// input ends. Exit code 3 when the folder is held already (1 is left to Wine: see
// winharness.run).
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "app/text_convert.h"
#include "app/single_instance.h"
#include "tests/support/console_out.h"

int wmain() {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(
            SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) ||
        !claim_single_instance(join_path(folder, L"\\VarnholtDesktop"))) {
        return 3;
    }
    hold_until_input_closes("held");
    release_single_instance();
    return 0;
}
