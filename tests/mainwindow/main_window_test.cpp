// The main window in-process, in a real (hidden) window of the harness display: its class, size
// and place from window.ini, the window menu and the launcher menu as built, the cursor over the
// strip, the minimum tracking size, a DPI change, the save at close, and the web view's bounds
// for any client size.
// A loader that never answers lies beside this program, so the browser start stays pending.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/dpi.h"
#include "mainwindow/commands.h"
#include "mainwindow/fullscreen.h"
#include "mainwindow/icon_menu.h"
#include "mainwindow/launcher_menu.h"
#include "mainwindow/main_window.h"
#include "mainwindow/title_bar.h"
#include "mainwindow/window_geometry.h"
#include "mainwindow/window_refresh.h"
#include "support/temp_folder.h"
#include "webview/webview2.h"

namespace {

// Holds the primary monitor's work area in screen pixels. The rectangle starts as zeros, so if the
// call fails the area is empty instead of random.
WorkArea work_area() {
    RECT rect{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0);
    return WorkArea{rect.left, rect.top, rect.right, rect.bottom};
}

std::wstring key_text(const std::wstring& path, const wchar_t* key) {
    wchar_t buffer[64] = {};
    GetPrivateProfileStringW(L"Window", key, L"<none>", buffer, 64, path.c_str());
    return buffer;
}

// Takes the messages of the thread; the quit code when WM_QUIT was among them, else -1.
int drain_quit() {
    // -1 stands for "no quit seen", since 0 is the quit code the tests expect from a normal close.
    int code = -1;
    MSG message{};
    // The null window filter takes messages for the thread itself as well as for its windows.
    // WM_QUIT is handed out once no other posted messages are left, so the loop has to run until
    // the queue is empty, not stop at the first message.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            code = static_cast<int>(message.wParam);
        } else {
            DispatchMessageW(&message);
        }
    }
    return code;
}

// Records the rectangles it is given; nothing else is called here.
class BoundsController final : public ICoreWebView2Controller {
public:
    // The out pointer is cleared along with the refusal, as COM requires, so a caller that ignores
    // the result does not use an uninitialised pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object is a local of the test, so its lifetime is not counted: AddRef and Release return
    // fixed values and Release deletes nothing.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Keeps a copy of the rectangle in call order, so the test can check both how often the bounds
    // were set and to what.
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        given.push_back(bounds);
        return S_OK;
    }
    // The remaining methods exist so that the class is not abstract. With override, the compiler
    // checks each signature, including those without parameters, against the interface declared in
    // webview/webview2.h. A call to one of them gets E_NOTIMPL and leaves no trace in the record.
    HRESULT STDMETHODCALLTYPE get_IsVisible() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Bounds() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ZoomFactor() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_GotFocus() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_GotFocus() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_LostFocus() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_LostFocus() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ParentWindow() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ParentWindow() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2**) override { return E_NOTIMPL; }

    std::vector<RECT> given;
};

// The web view's rectangle for windows of any client size (a plain pop-up, which has no
// minimum size): below the strip, never with a negative height, the whole client in fullscreen.
TEST(WebViewBounds, BelowTheStripClampedToTheClient) {
    // Comes before the window is created, so that sizes and the strip height are real pixels and
    // not values scaled by the system.
    make_process_dpi_aware();
    // A pop-up without border or caption has a client area as large as the window, so the sizes
    // given to SetWindowPos below are client sizes. The STATIC class has its own window procedure,
    // so resizing it does not run the launcher's main window code.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    const int strip = title_strip_height(window_dpi(window));
    BoundsController controller;
    AppState& app = app_state();
    app.controller = &controller;
    // The top edge is the smaller of the strip and the client height. At height 20, less than the
    // strip, top and bottom are both 20 and the view is empty; at height 0 both are 0. With height
    // equal to the strip the view is also empty, and in fullscreen the top is 0 whatever the
    // strip.
    struct Case {
        int width, height;
        bool fullscreen;
        RECT want;
    } const cases[] = {
        {300, 200, false, RECT{0, strip, 300, 200}},
        {300, strip, false, RECT{0, strip, 300, strip}},
        {300, 20, false, RECT{0, 20, 300, 20}},
        {300, 0, false, RECT{0, 0, 300, 0}},
        {300, 200, true, RECT{0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " fullscreen "
                                        << c.fullscreen);
        SetWindowPos(window, nullptr, 0, 0, c.width, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
        app.isFullscreen = c.fullscreen;
        // Emptied before the call, so that the count below belongs to this case alone.
        controller.given.clear();
        update_webview_bounds(window);
        // Exactly one call is expected; the assertion also guards the access to the first element.
        ASSERT_EQ(controller.given.size(), 1u);
        const RECT& got = controller.given[0];
        EXPECT_EQ(got.left, c.want.left);
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.right, c.want.right);
        EXPECT_EQ(got.bottom, c.want.bottom);
    }
    // The application state is shared with the tests that follow, and the controller is a local of
    // this one, so the flag and the pointer are put back here.
    app.isFullscreen = false;
    app.controller = nullptr;
    DestroyWindow(window);
}

// Gives a test its own temporary folder and settings path and points the shared application state
// at them. SetUp and TearDown reset that state around the test, because the next one in this
// process uses the same object. Tests open the window with create() and compare it through
// expect_box(), which relies on the work area and dpi that SetUp measured.
class MainWindow : public testing::Test {
protected:
    void SetUp() override {
        // Has to precede the two measurements below: without awareness the work area and dpi would
        // be the scaled values, and the expected boxes would not match.
        make_process_dpi_aware();
        AppState& app = app_state();
        app.instance = GetModuleHandleW(nullptr);
        app.settingsPath = path;
        app.startFullscreen = false;
        app.isFullscreen = false;
        app.savedPlacement = WINDOWPLACEMENT{};
        app.mainWindow = nullptr;
        work = work_area();
        // There is no window yet, so the dpi is asked for without one; the expected sizes are
        // computed from it.
        dpi = window_dpi(nullptr);
    }
    void TearDown() override {
        AppState& app = app_state();
        // Many tests destroy or close the window themselves, so the stored handle may already be
        // dead; IsWindow keeps it from being destroyed twice.
        if (app.mainWindow != nullptr && IsWindow(app.mainWindow)) {
            DestroyWindow(app.mainWindow);
        }
        // Destroying the main window leaves a WM_QUIT in the thread's queue. It is taken here, or
        // the next test would find it in its own drain_quit().
        drain_quit();
        app.mainWindow = nullptr;
        app.settingsPath.clear();
        app.isFullscreen = false;
    }

    // With no settings text the file is left as it is. That is how a test plays a second run: it
    // closes one window and calls create() again, which reads what the close has written.
    HWND create(const std::string& settings = "") {
        if (!settings.empty()) {
            write_file(path, settings);
        }
        create_main_window();
        // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns
        // void.
        EXPECT_NE(app_state().mainWindow, nullptr);
        return app_state().mainWindow;
    }

    // The outer rectangle in screen coordinates, frame included, which is what the X, Y, Width and
    // Height settings are compared with.
    static RECT window_rect(HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        return rect;
    }

    // The window as placed with this box: creating or moving it enforces the minimum tracking
    // size, which at 144 dpi on the 1280 x 800 harness display (1200 x 800) is larger than some
    // of the boxes.
    void expect_box(HWND window, int x, int y, int width, int height) {
        // Only the size is raised to the minimum; the corner has to match exactly. A box of 900 x
        // 650 at 10, 20 is expected unchanged at 96 dpi, and as 1200 x 800 at the same corner at
        // 144 dpi on the harness display.
        const TrackSize minimum = minimum_track_size(work, dpi);
        const RECT rect = window_rect(window);
        EXPECT_EQ(rect.left, x);
        EXPECT_EQ(rect.top, y);
        EXPECT_EQ(rect.right - rect.left, std::max(width, minimum.width));
        EXPECT_EQ(rect.bottom - rect.top, std::max(height, minimum.height));
    }

    // A size as the window ends up with it (see expect_box), in the settings' text form.
    std::wstring grown_width(int width) const {
        // For 900 on the harness display this gives "900" at 96 dpi and "1200" at 144 dpi.
        return std::to_wstring(std::max(width, minimum_track_size(work, dpi).width));
    }
    std::wstring grown_height(int height) const {
        return std::to_wstring(std::max(height, minimum_track_size(work, dpi).height));
    }

    // Declared before the path, which is built from it: members are initialised in the order of
    // declaration.
    TempFolder folder;
    const std::wstring path = folder / L"window.ini";
    WorkArea work;
    int dpi = 96;
};

// With no settings file the window takes the default size, centred. On the harness display at 96
// dpi that is 1240 x 720 at ((1280 - 1240) / 2, (800 - 720) / 2) = 20, 40.
TEST_F(MainWindow, FirstRunIsCentredHiddenAndOfItsClass) {
    HWND window = create();
    const TrackSize size = default_window_size(work, dpi);
    EXPECT_GE(size.width, 800);
    EXPECT_GE(size.height, 600);
    // The harness display is 1280 x 800 without a window manager, so the work area is all of it.
    if (work.width() == 1280 && work.height() == 800) {
        EXPECT_EQ(size.width, dpi == 144 ? 1220 : 1240);
        EXPECT_EQ(size.height, dpi == 144 ? 740 : 720);
    }
    // The corner follows from the default size before the minimum is applied. At 144 dpi on the
    // harness display 1220 x 740 gives 30, 30, and the height then grows to 800 without moving the
    // top.
    expect_box(window, work.left + (work.width() - size.width) / 2,
               work.top + (work.height() - size.height) / 2, size.width, size.height);
    EXPECT_FALSE(IsWindowVisible(window));
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"VarnholtDesktopWindowClass");
    wchar_t caption[128] = {};
    GetWindowTextW(window, caption, 128);
    // rfind with position 0 is a "starts with" test: the caption may go on after this text.
    EXPECT_EQ(std::wstring(caption).rfind(L"Varnholt 6173", 0), 0u) << caption;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // Masked, since the system or the launcher may set further style bits; the class style below
    // is compared whole.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    const UINT classStyle = static_cast<UINT>(GetClassLongPtrW(window, GCL_STYLE));
    EXPECT_EQ(classStyle, UINT{CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS});
    // With no class brush, default processing has nothing to paint the background with. It goes
    // together with the answer to WM_ERASEBKGND tested further down.
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), 0);
    EXPECT_FALSE(app_state().startFullscreen);
    // Creating the window writes nothing.
    EXPECT_FALSE(exists(path));
}

// Each case writes a settings file, opens a window from it and compares the box. The two axes are
// judged separately: an unusable X is replaced by the centred one while Y=20 stays, and the other
// way round.
TEST_F(MainWindow, SizeAndPositionFromTheSettings) {
    struct Case {
        const char* name;
        std::string settings;
        int x, y, width, height;
    };
    // Centred for 800 x 600 at any dpi: the position is settled from the size in the settings,
    // before the minimum tracking size makes the window larger. On the harness display this is X
    // 240 and Y 100.
    const int centredX800 = work.left + (work.width() - 800) / 2;
    const int centredY600 = work.top + (work.height() - 600) / 2;
    const int wide = work.width() + 500;
    // The cases sit on both sides of the limits. On the harness display, X=1181 leaves 99 pixels
    // inside, as does X=-701 with width 800, and both are centred, while X=-300 leaves 500 and is
    // kept. Y=701 leaves 99 and is centred. Y=-20 is still accepted and Y=-21 is not. A width of
    // 1780 is cut to 1280.
    const Case cases[] = {
        {"saved placement", "[Window]\r\nX=10\r\nY=20\r\nWidth=900\r\nHeight=650\r\n", 10, 20, 900,
         650},
        {"500 x 400 grows to 800 x 600", "[Window]\r\nX=10\r\nY=20\r\nWidth=500\r\nHeight=400\r\n",
         10, 20, 800, 600},
        {"wider than the work area", "[Window]\r\nX=0\r\nY=0\r\nWidth=" + std::to_string(wide) +
                                         "\r\nHeight=600\r\n",
         0, 0, std::max(work.width(), 800), 600},
        {"fewer than 100 pixels inside",
         "[Window]\r\nX=" + std::to_string(work.right - 99) + "\r\nY=20\r\nWidth=800\r\nHeight=600\r\n",
         centredX800, 20, 800, 600},
        {"left edge far outside",
         "[Window]\r\nX=" + std::to_string(work.left - 701) + "\r\nY=20\r\nWidth=800\r\nHeight=600\r\n",
         centredX800, 20, 800, 600},
        {"negative X kept", "[Window]\r\nX=-300\r\nY=20\r\nWidth=800\r\nHeight=600\r\n", -300, 20,
         800, 600},
        {"Y too low",
         "[Window]\r\nX=10\r\nY=" + std::to_string(work.bottom - 99) + "\r\nWidth=800\r\nHeight=600\r\n",
         10, centredY600, 800, 600},
        {"Y 21 pixels above the top",
         "[Window]\r\nX=10\r\nY=" + std::to_string(work.top - 21) + "\r\nWidth=800\r\nHeight=600\r\n",
         10, centredY600, 800, 600},
        {"Y 20 pixels above the top",
         "[Window]\r\nX=10\r\nY=" + std::to_string(work.top - 20) + "\r\nWidth=800\r\nHeight=600\r\n",
         10, work.top - 20, 800, 600},
        {"Maximized has no effect",
         "[Window]\r\nX=10\r\nY=20\r\nWidth=900\r\nHeight=650\r\nMaximized=1\r\n", 10, 20, 900, 650},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = create(c.settings);
        expect_box(window, c.x, c.y, c.width, c.height);
        EXPECT_FALSE(IsZoomed(window));
        EXPECT_FALSE(IsWindowVisible(window));
        DestroyWindow(window);
        // Checks that destroying the window ends the program with code 0, and also empties the
        // queue so that the next case starts without a pending quit.
        EXPECT_EQ(drain_quit(), 0);
    }
}

TEST_F(MainWindow, FullscreenSetting) {
    // The setting and the command line are combined with "or": Fullscreen=1 turns the flag on, but
    // Fullscreen=0 does not take back what the command line asked for. A missing key counts as
    // off.
    struct Case {
        const char* settings;
        bool fromCommandLine, want;
    } const cases[] = {
        {"[Window]\r\nFullscreen=1\r\n", false, true},
        {"[Window]\r\nFullscreen=0\r\n", false, false},
        {"[Window]\r\nWidth=900\r\n", false, false},
        {"[Window]\r\nFullscreen=0\r\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Set before the window is created, because creation reads the settings and updates this
        // same flag; it also wipes the result of the case before.
        app_state().startFullscreen = c.fromCommandLine;
        HWND window = create(c.settings);
        EXPECT_EQ(app_state().startFullscreen, c.want);
        // The window itself starts windowed either way; the switch comes once it is shown.
        EXPECT_FALSE(app_state().isFullscreen);
        EXPECT_FALSE(IsWindowVisible(window));
        DestroyWindow(window);
        drain_quit();
    }
}

TEST_F(MainWindow, SystemMenuEndsWithTheLauncherCommands) {
    HWND window = create();
    // FALSE returns the window's own copy of the system menu, the one the launcher's items were
    // added to; TRUE would reset it to the standard menu.
    HMENU menu = GetSystemMenu(window, FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = GetMenuItemCount(menu);
    // Keeps count - 5 from going negative below. Positions are counted from the end because the
    // number of standard items in front is the system's affair.
    ASSERT_GE(count, 5);
    MENUITEMINFOW separator{};
    separator.cbSize = sizeof separator;
    separator.fMask = MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfoW(menu, count - 5, TRUE, &separator));
    EXPECT_TRUE(separator.fType & MFT_SEPARATOR);
    struct Item {
        UINT id;
        const wchar_t* text;
    } const items[] = {
        {CMD_FULLSCREEN, L"Toggle Fullscreen\tF11"},
        {CMD_MUTE, L"Mute / Unmute Audio\tCtrl+M"},
        {CMD_CLEAR_CACHE, L"Clear Game Cache..."},
        {CMD_RELOAD, L"Reload Client\tCtrl+Shift+R"},
    };
    // The four commands fill positions count - 4 to count - 1, right after the separator at count
    // - 5.
    for (int i = 0; i < 4; ++i) {
        wchar_t text[128] = {};
        // Filled afresh for each item: GetMenuItemInfoW writes the text length back into cch, so a
        // reused structure would offer too small a buffer for a longer text.
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 128;
        ASSERT_TRUE(GetMenuItemInfoW(menu, count - 4 + i, TRUE, &info));
        EXPECT_EQ(info.wID, items[i].id);
        EXPECT_STREQ(text, items[i].text);
    }
}

// Nothing in this program shows the window as the hand-over does, so the shortcut gate stays
// closed: a key sent to the hidden window neither shows it nor changes a setting.
TEST_F(MainWindow, ShortcutsOnTheHiddenWindowChangeNothing) {
    HWND window = create();
    AppState& app = app_state();
    // A known start value, so that a toggle by Ctrl+M would show as true.
    app.muted = false;
    struct Case {
        const char* name;
        UINT message, key;
        bool ctrl, shift;
    } const cases[] = {
        {"F11", WM_KEYDOWN, VK_F11, false, false},
        {"Alt+Enter", WM_SYSKEYDOWN, VK_RETURN, false, false},
        {"Ctrl+M", WM_KEYDOWN, 'M', true, false},
        {"Ctrl+Shift+R", WM_KEYDOWN, 'R', true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A message that is sent does not pass through the keyboard input that updates the key
        // states, so the modifiers are put into the thread's table by hand. The high bit, 0x80,
        // means the key is down. Alt+Enter comes as WM_SYSKEYDOWN, hence Alt is held for that
        // message.
        BYTE keys[256] = {};
        keys[VK_MENU] = c.message == WM_SYSKEYDOWN ? 0x80 : 0;
        keys[VK_CONTROL] = c.ctrl ? 0x80 : 0;
        keys[VK_SHIFT] = c.shift ? 0x80 : 0;
        SetKeyboardState(keys);
        // Taken as the launcher's shortcut (0), but held.
        EXPECT_EQ(SendMessageW(window, c.message, c.key, 0), 0);
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_FALSE(app.isFullscreen);
        EXPECT_FALSE(app.muted);
    }
    // Releases the modifiers again; the table belongs to the thread and would otherwise still show
    // Ctrl and Shift held in later tests.
    BYTE none[256] = {};
    SetKeyboardState(none);
    // No mute written, no settings file at all.
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The window menu's standard items while it is tracked, read from the menu window by a timer that
// the menu's own loop dispatches; then the menu is ended.
struct TrackedItems {
    // True once the menu handle was obtained. It separates "the menu never opened" from "the menu
    // opened with everything greyed", which would look the same in the other flags.
    bool seen = false;
    bool restore = false, move = false, size = false, minimize = false, maximize = false;
};
// Global because a timer callback has no parameter through which the test could pass its own
// object.
TrackedItems trackedItems;
HWND trackedWindow = nullptr;

// For an item that does not exist GetMenuState returns -1, which has both bits set, so a missing
// item counts as not enabled.
bool item_enabled(HMENU menu, UINT command) {
    return (GetMenuState(menu, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
}

// Runs inside the menu's modal loop, while the test is blocked in the call that opened the menu.
// Stopping the timer first makes it fire once. The menu is found through #32768, the system's
// window class for menus, and MN_GETHMENU asks that window for its handle.
void CALLBACK read_tracked_items(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    HMENU menu = menuWindow != nullptr
                     ? reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0))
                     : nullptr;
    trackedItems = {menu != nullptr,
                    item_enabled(menu, SC_RESTORE),
                    item_enabled(menu, SC_MOVE),
                    item_enabled(menu, SC_SIZE),
                    item_enabled(menu, SC_MINIMIZE),
                    item_enabled(menu, SC_MAXIMIZE)};
    // Ends the tracking, so that the blocked call returns to the test, which then compares the
    // flags.
    EndMenu();
}

TEST_F(MainWindow, WindowMenuItemsFollowTheWindowState) {
    // The two ways to the menu: the launcher's function for the icon, and the system command that
    // Alt+Space produces. Both must show the same items for the same state.
    enum class Route { IconButton, AltSpace };
    // Restored, everything but Restore can be used. Maximized, Restore and Minimize remain. In
    // fullscreen Minimize alone remains, whether the window was maximized before or not.
    struct Case {
        const char* name;
        bool maximize, fullscreen;
        Route route;
        TrackedItems items; // seen, restore, move, size, minimize, maximize
    } const cases[] = {
        {"restored, icon", false, false, Route::IconButton, {true, false, true, true, true, true}},
        {"restored, Alt+Space", false, false, Route::AltSpace,
         {true, false, true, true, true, true}},
        {"maximized, icon", true, false, Route::IconButton, {true, true, false, false, true, false}},
        {"maximized, Alt+Space", true, false, Route::AltSpace,
         {true, true, false, false, true, false}},
        {"fullscreen", false, true, Route::IconButton, {true, false, false, false, true, false}},
        {"fullscreen from maximized", true, true, Route::IconButton,
         {true, false, false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = create();
        ShowWindow(window, c.maximize ? SW_MAXIMIZE : SW_SHOWNORMAL);
        if (c.fullscreen) {
            set_fullscreen(window, true);
        }
        HMENU menu = GetSystemMenu(window, FALSE);
        ASSERT_NE(menu, nullptr);
        // Stale on purpose in the system menu itself: everything enabled.
        for (UINT command : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
            // With every item enabled beforehand, a greyed one in the result must have been greyed
            // while the menu was being opened, not left over from an earlier state.
            EnableMenuItem(menu, command, MF_BYCOMMAND | MF_ENABLED);
        }
        // Cleared so that a callback that does not run leaves seen at false, not the result of the
        // case before.
        trackedItems = {};
        trackedWindow = window;
        SetForegroundWindow(window);
        // Must be started before the menu is opened, since the opening call does not return until
        // the menu ends. The 200 ms give the menu window time to appear.
        const UINT_PTR timer = SetTimer(nullptr, 0, 200, read_tracked_items);
        if (c.route == Route::IconButton) {
            show_icon_window_menu(window);
        } else {
            SendMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
        }
        // Needed when no menu was tracked and the callback has not run: the timer would otherwise
        // fire during a later case. After a normal pass it is already gone.
        KillTimer(nullptr, timer);
        const TrackedItems& got = trackedItems;
        EXPECT_TRUE(got.seen) << "the menu was not tracked";
        EXPECT_EQ(got.restore, c.items.restore);
        EXPECT_EQ(got.move, c.items.move);
        EXPECT_EQ(got.size, c.items.size);
        EXPECT_EQ(got.minimize, c.items.minimize);
        EXPECT_EQ(got.maximize, c.items.maximize);
        // Leaves fullscreen while the window still exists, so that the shared flag is off again
        // for the next case.
        if (c.fullscreen) {
            set_fullscreen(window, false);
        }
        DestroyWindow(window);
        drain_quit();
        // Cleared so that the check in create() cannot be satisfied by the old handle.
        app_state().mainWindow = nullptr;
    }
}

// The gear's menu as the system holds it, for every combination of the three flags (the
// fullscreen one cannot be seen on a real click: fullscreen has no gear).
TEST(LauncherMenu, ItemsChecksAndSeparatorsForEachState) {
    for (int state = 0; state < 8; ++state) {
        // The counter's three bits are the flags: state 5 (binary 101) is muted and fullscreen
        // without low-spec.
        const bool muted = state & 1, lowSpec = state & 2, fullscreen = state & 4;
        SCOPED_TRACE(testing::Message() << "muted " << muted << ", low-spec " << lowSpec
                                        << ", fullscreen " << fullscreen);
        // A null text marks a separator. The muted flag changes two things on its item, the
        // wording and the check mark; the other two flags change the check mark alone.
        struct Item {
            UINT id;
            const wchar_t* text;
            bool checked;
        } const expected[] = {
            {CMD_MUTE, muted ? L"Audio Muted\tCtrl+M" : L"Mute Audio\tCtrl+M", muted},
            {CMD_CLEAR_CACHE, L"Clear Game Cache...", false},
            {CMD_RELOAD, L"Reload Client\tCtrl+Shift+R", false},
            {0, nullptr, false},
            {CMD_LOW_SPEC, L"Low-Spec Mode (Save RAM)", lowSpec},
            {CMD_FULLSCREEN, L"Fullscreen\tF11", fullscreen},
            {CMD_OPEN_DATA_FOLDER, L"Open Data Folder", false},
            {0, nullptr, false},
            {CMD_RESET_SITE_DATA, L"Reset All Site Data...", false},
        };
        HMENU menu = build_launcher_menu(muted, lowSpec, fullscreen);
        ASSERT_NE(menu, nullptr);
        // Seven commands and two separators.
        ASSERT_EQ(GetMenuItemCount(menu), 9);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            wchar_t text[128] = {};
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
            info.dwTypeData = text;
            info.cch = 128;
            ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info));
            if (expected[i].text == nullptr) {
                // A separator's id and text are not compared, so the loop goes on to the next
                // position.
                EXPECT_TRUE(info.fType & MFT_SEPARATOR);
                continue;
            }
            EXPECT_FALSE(info.fType & MFT_SEPARATOR);
            EXPECT_EQ(info.wID, expected[i].id);
            EXPECT_STREQ(text, expected[i].text);
            EXPECT_EQ((info.fState & MFS_CHECKED) != 0, expected[i].checked);
            EXPECT_FALSE(info.fState & MFS_DISABLED);
        }
        // The menu belongs to no window, so nothing else frees it.
        DestroyMenu(menu);
    }
}

TEST_F(MainWindow, MinimumTrackingSize) {
    HWND window = create();
    MINMAXINFO info{};
    // Eight different values, so that a field overwritten or swapped by the handler is noticed.
    // The minimum tracking size, 15 x 16, is the one pair that has to change.
    info.ptMaxSize = POINT{11, 12};
    info.ptMaxPosition = POINT{13, 14};
    info.ptMinTrackSize = POINT{15, 16};
    info.ptMaxTrackSize = POINT{17, 18};
    EXPECT_EQ(SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    const TrackSize minimum = minimum_track_size(work, window_dpi(window));
    EXPECT_EQ(info.ptMinTrackSize.x, minimum.width);
    EXPECT_EQ(info.ptMinTrackSize.y, minimum.height);
    // At 96 dpi the minimum is 800 x 600. At 144 dpi 1.5 times that would be 1200 x 900, but the
    // expected height is 800, no more than the work area has.
    if (work.width() == 1280 && work.height() == 800) {
        EXPECT_EQ(info.ptMinTrackSize.x, dpi == 144 ? 1200 : 800);
        EXPECT_EQ(info.ptMinTrackSize.y, dpi == 144 ? 800 : 600);
    }
    EXPECT_EQ(info.ptMaxSize.x, 11);
    EXPECT_EQ(info.ptMaxSize.y, 12);
    EXPECT_EQ(info.ptMaxPosition.x, 13);
    EXPECT_EQ(info.ptMaxPosition.y, 14);
    EXPECT_EQ(info.ptMaxTrackSize.x, 17);
    EXPECT_EQ(info.ptMaxTrackSize.y, 18);

    // The system holds the window to it: asked for 300 x 200, it stays at the minimum.
    SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT rect = window_rect(window);
    EXPECT_EQ(rect.right - rect.left, minimum.width);
    EXPECT_EQ(rect.bottom - rect.top, minimum.height);
}

TEST_F(MainWindow, DpiChangeTakesTheSuggestedRectangleOnlyWhenWindowed) {
    HWND window = create("[Window]\r\nX=10\r\nY=20\r\nWidth=900\r\nHeight=650\r\n");
    const TrackSize minimum = minimum_track_size(work, dpi);
    // At least the minimum size, or the system would enlarge the window and the right and bottom
    // edges would not match. On the harness display this is 30, 40, 1030, 740 at 96 dpi and 30,
    // 40, 1230, 840 at 144 dpi.
    const RECT suggested{30, 40, 30 + std::max(1000, minimum.width), 40 + std::max(700, minimum.height)};
    // Both words carry the present dpi, so the message tests the handling of the rectangle and not
    // a change of scale.
    EXPECT_EQ(SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                           reinterpret_cast<LPARAM>(&suggested)), 0);
    RECT rect = window_rect(window);
    EXPECT_EQ(rect.left, suggested.left);
    EXPECT_EQ(rect.top, suggested.top);
    EXPECT_EQ(rect.right, suggested.right);
    EXPECT_EQ(rect.bottom, suggested.bottom);
    // Without a rectangle nothing moves.
    EXPECT_EQ(SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), 0), 0);
    EXPECT_EQ(window_rect(window).left, suggested.left);

    set_fullscreen(window, true);
    ASSERT_TRUE(app_state().isFullscreen);
    // Measured and not computed: the check is that the fullscreen window stays where it is,
    // wherever that may be.
    const RECT covered = window_rect(window);
    const RECT elsewhere{50, 60, 1050, 760};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&elsewhere));
    rect = window_rect(window);
    EXPECT_EQ(rect.left, covered.left);
    EXPECT_EQ(rect.top, covered.top);
    EXPECT_EQ(rect.right, covered.right);
    EXPECT_EQ(rect.bottom, covered.bottom);
    set_fullscreen(window, false);
    // Back to 30 from the first message: neither the 10 of the settings nor the 50 that was
    // suggested during fullscreen.
    EXPECT_EQ(window_rect(window).left, suggested.left);
}

TEST_F(MainWindow, HandCursorOnlyOverTheGear) {
    HWND window = create("[Window]\r\nX=10\r\nY=20\r\nWidth=900\r\nHeight=650\r\n");
    // The layout is in client coordinates, so the points go through ClientToScreen before the
    // pointer is moved.
    const TitleLayout layout = compute_title_layout(window);
    // Cursors loaded without an instance are shared by the system: loading one again gives the
    // same handle, so they can be compared with GetCursor() and are not destroyed.
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
    auto centre = [](const TitleRect& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    struct Case {
        const char* name;
        POINT point;
        WORD hit;
        HCURSOR want;
    } const cases[] = {
        {"gear", centre(layout.menuButton), HTCLIENT, hand},
        {"icon", centre(layout.iconButton), HTCLIENT, arrow},
        {"minimize", centre(layout.minimizeButton), HTCLIENT, arrow},
        {"maximize", centre(layout.maximizeButton), HTCLIENT, arrow},
        {"close", centre(layout.closeButton), HTCLIENT, arrow},
        // Elsewhere the class cursor, the arrow, through default processing.
        {"title text", centre(layout.textArea), HTCLIENT, arrow},
        {"web view area", POINT{400, 300}, HTCLIENT, arrow},
        // Only a client hit is the strip's: over the gear with another answer the system picks
        // its own cursor for it.
        {"gear, caption hit", centre(layout.menuButton), HTCAPTION, arrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // WM_SETCURSOR carries a hit code and a mouse message but no position, so the real pointer
        // has to stand on the point for the handler to find it there.
        POINT screen = c.point;
        ClientToScreen(window, &screen);
        ASSERT_TRUE(SetCursorPos(screen.x, screen.y));
        // A cursor that no case expects, so that a handler that sets nothing fails instead of
        // passing on the cursor left by the case before.
        SetCursor(cross);
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(c.hit, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), c.want);
    }
}

TEST_F(MainWindow, NeverErasesItsBackground) {
    HWND window = create();
    HDC dc = GetDC(window);
    // A result of 1 tells the system that the background is dealt with, so it is not erased before
    // painting.
    EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(window, dc);
}

TEST_F(MainWindow, CloseSavesThePlacementAndQuitsWithZero) {
    // A file with a foreign key and a foreign section but no placement: the window opens at its
    // default place, and the save has to add its keys without losing the others.
    write_file(path, "[Window]\r\nColour=blue\r\n[Extra]\r\nKeep=me\r\n");
    HWND window = create();
    SetWindowPos(window, nullptr, 15, 25, 900, 650, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    // WM_CLOSE was sent, not posted, so saving and destroying are finished when the call returns;
    // only the quit message still waits in the queue.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(drain_quit(), 0);
    EXPECT_EQ(key_text(path, L"Fullscreen"), L"0");
    EXPECT_EQ(key_text(path, L"X"), L"15");
    EXPECT_EQ(key_text(path, L"Y"), L"25");
    EXPECT_EQ(key_text(path, L"Width"), grown_width(900));
    EXPECT_EQ(key_text(path, L"Height"), grown_height(650));
    EXPECT_EQ(key_text(path, L"Maximized"), L"0");
    EXPECT_EQ(key_text(path, L"Colour"), L"blue");
    wchar_t keep[16] = {};
    GetPrivateProfileStringW(L"Extra", L"Keep", L"", keep, 16, path.c_str());
    EXPECT_STREQ(keep, L"me");

    // The next run opens where this one was closed.
    HWND next = create();
    expect_box(next, 15, 25, 900, 650);
}

// The saved box is the one the window would return to, not the maximized one: 30, 40 with 850 x
// 620, the size raised to the minimum where that is larger.
TEST_F(MainWindow, CloseWhileMaximizedSavesTheRestoredRectangle) {
    HWND window = create("[Window]\r\nX=30\r\nY=40\r\nWidth=850\r\nHeight=620\r\n");
    ShowWindow(window, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(window));
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(drain_quit(), 0);
    EXPECT_EQ(key_text(path, L"Maximized"), L"1");
    EXPECT_EQ(key_text(path, L"X"), L"30");
    EXPECT_EQ(key_text(path, L"Y"), L"40");
    EXPECT_EQ(key_text(path, L"Width"), grown_width(850));
    EXPECT_EQ(key_text(path, L"Height"), grown_height(620));
    // Maximized is never read back: the next window is restored-size and not zoomed.
    HWND next = create();
    expect_box(next, 30, 40, 850, 620);
    EXPECT_FALSE(IsZoomed(next));
}

TEST_F(MainWindow, CloseWhileFullscreenSavesThePlacementFromBefore) {
    // The first rectangle runs from 40 to 1040 and from 50 to 750, which gives X 40 and width
    // 1000. The second is 600 x 400, so X=70 and Width=880 from the settings file must survive.
    struct Case {
        const char* name;
        RECT saved;
        const wchar_t *x, *width;
    } const cases[] = {
        {"restored 1000 x 700", RECT{40, 50, 1040, 750}, L"40", L"1000"},
        // A restored size below 640 x 480 leaves the window keys as they were.
        {"restored 600 x 400", RECT{5, 5, 605, 405}, L"70", L"880"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = create("[Window]\r\nX=70\r\nY=80\r\nWidth=880\r\nHeight=640\r\nFullscreen=0\r\n");
        // Fullscreen is set up by hand, without set_fullscreen: the window itself still stands at
        // the settings' place, so an X of 40 can have come from savedPlacement alone. The
        // rectangle was not applied to a window, so the widths are compared without grown_width().
        AppState& app = app_state();
        app.savedPlacement = WINDOWPLACEMENT{};
        app.savedPlacement.length = sizeof app.savedPlacement;
        app.savedPlacement.showCmd = SW_SHOWNORMAL;
        app.savedPlacement.rcNormalPosition = c.saved;
        app.isFullscreen = true;
        SendMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(drain_quit(), 0);
        app.isFullscreen = false;
        // The file started with Fullscreen=0, so the 1 proves that this key is written even where
        // the placement keys are left alone.
        EXPECT_EQ(key_text(path, L"Fullscreen"), L"1");
        EXPECT_EQ(key_text(path, L"X"), c.x);
        EXPECT_EQ(key_text(path, L"Width"), c.width);
    }
}

} // namespace
