// A loader library without CreateCoreWebView2EnvironmentWithOptions, for the launcher's
// missing-export path.
#include <windows.h>

extern "C" __declspec(dllexport) DWORD STDAPICALLTYPE StandInLoaderWithoutExport() {
    return 1;
}
