// The floor of the start-up benchmark: a GUI program that returns at once, so that its run time
// under Wine is what starting any Windows process costs on this machine.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return 0;
}
