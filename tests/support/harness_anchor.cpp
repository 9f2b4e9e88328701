// Keeps a Wine prefix's session alive for a whole test run. Started once by the harness with its
// output on /dev/null, it is the process under which Wine starts the prefix's system processes
// (services, and explorer for the desktop window), so they never inherit a test's output pipe:
// otherwise the desktop process started on behalf of the first test that opens a window keeps
// that test's stderr open, and CTest waits for it until every other test in the prefix has ended.
// The harness teardown ends it with the wineserver.
#include <windows.h>

int main() {
    GetDesktopWindow(); // starts the prefix's desktop process now, under this process
    Sleep(INFINITE);
    return 0;
}
