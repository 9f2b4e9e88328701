#include "app/hung_launcher.h"

#include "app/single_instance.h"

namespace {

constexpr UINT answerWaitMs = 5000;
constexpr DWORD endWaitMs = 5000;
// What the ended launcher's exit code says: it did not end on its own.
constexpr UINT endedExitCode = 1;
constexpr wchar_t caption[] = L"Varnholt 6173";

} // namespace

bool window_responds(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, answerWaitMs,
                               &result) != 0;
}

bool end_hung_launcher(const FolderHolder& holder, const std::wstring& dataRoot) {
    const int answer = MessageBoxW(nullptr,
                                   L"Varnholt 6173 is already running but is not responding.\n\n"
                                   L"End it and start again?",
                                   caption, MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND);
    if (answer != IDYES) {
        return false;
    }
    // While the player read the question it may have ended, and another launcher taken the
    // folder: only the one that still holds it is ended.
    if (holder.launcher && is_instance_owner(holder.process.get(), read_instance_owner(dataRoot)) &&
        TerminateProcess(holder.process.get(), endedExitCode)) {
        WaitForSingleObject(holder.process.get(), endWaitMs);
    }
    return true;
}

void show_folder_held(const FolderHolder& holder, const std::wstring& dataRoot) {
    const std::wstring program = holder.image.empty()
                                     ? std::wstring(L"(a program that cannot be identified)")
                                     : holder.image;
    const std::wstring text = L"Varnholt 6173 cannot start: its data folder\n" + dataRoot +
                              L"\nis in use by another program:\n" + program +
                              L"\n\nClose that program and start Varnholt 6173 again.";
    MessageBoxW(nullptr, text.c_str(), caption, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}
