#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "app/dpi.h"

namespace {

// The harness prefix this test runs in decides the expected DPI.
int prefix_dpi() {
    const char* prefix = std::getenv("VARNHOLT_PREFIX");
    return prefix != nullptr && std::string(prefix) == "dpi144" ? 144 : 96;
}

} // namespace

TEST(WindowDpi, ScreenAndWindow) {
    const int expected = prefix_dpi();
    EXPECT_EQ(window_dpi(nullptr), expected);
    HWND window = CreateWindowExW(0, L"STATIC", L"dpi", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window_dpi(window), expected);
    DestroyWindow(window);
}

TEST(WindowDpi, InvalidWindowWithoutDeviceContextIs96) {
    // GetDpiForWindow answers 0 for a window that does not exist, and GetDC has no context for
    // it either, so the answer is the 96 dpi default.
    EXPECT_EQ(window_dpi(reinterpret_cast<HWND>(static_cast<intptr_t>(0x7FFFFF00))), 96);
}

TEST(WindowDpi, ScaleAtThePrefixDpi) {
    const int dpi = prefix_dpi();
    EXPECT_EQ(scale_dpi(460, dpi), dpi == 144 ? 690 : 460);
    EXPECT_EQ(scale_dpi(9, dpi), dpi == 144 ? 14 : 9);
}
