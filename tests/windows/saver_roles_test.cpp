// quillmark.scr in its other two roles, driven from outside as the Screen Saver settings page
// would: /c (the configuration dialog, operated by window messages: a track bar moved, boxes
// ticked, OK or Cancel), /p HWND (the preview child inside a window of this test, which ends
// when that window goes) and /s ended by WM_CLOSE. Run under Wine with the paths of
// quillmark.scr, data.rar and an audio module as the arguments.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Set from argv[1] by main; when it is empty, SetUp and the resource test fail at once.
std::string saverPath;
std::string dataPath;     // data.rar
std::string modulePath;   // a bass.dll
// The saver's settings key under HKCU; every SaverRoles test deletes it before and after, so each
// saver run starts with no stored settings.
constexpr const char* KEY = "Software\\Brimholt\\Quillmark";
constexpr const char* DIALOG_CAPTION = "Quillmark Configuration";
// Control IDs in the configuration dialog, looked up with GetDlgItem.
constexpr int IDC_USE_DESKTOP = 1001;
constexpr int IDC_MOUSE_EXIT = 1011;
constexpr int IDC_VOLUME = 1026;
constexpr int IDC_SHOW_FPS = 1027;

// Handles this thread's messages while waiting, so that windows of ours answer the saver.
void pump()
{
    // Drains the queue without blocking. The host windows belong to this thread, and a message the
    // saver sends to them waits until this thread handles its queue, so every wait has to pump.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Polls done until it holds or the time is up. Between polls the wait sleeps up to 50 ms but wakes
// early when a message arrives for this thread.
bool waitFor(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        if (done()) return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    // One last pump and check after the deadline, so a condition met during the final sleep still
    // counts.
    pump();
    return done();
}

// Runs quillmark.scr as a child process with the given switches; a process still running when the
// object goes is terminated with code 1, so a failed test leaves no saver behind.
class Saver {
public:
    explicit Saver(const std::string& arguments)
    {
        // The program path is quoted as the first word so that a path with spaces stays whole;
        // "/c" gives "\"<path>\" /c".
        std::string commandLine = "\"" + saverPath + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(saverPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process_);
    }
    ~Saver()
    {
        if (!started_) return;
        // A wait of 0 ms that times out means the process still runs.
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    bool started() const { return started_; }
    DWORD id() const { return process_.dwProcessId; }
    bool running() const { return started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code once it ended within the time; -1 while it still runs.
    long exitCode(int milliseconds)
    {
        // Polls running() while pumping messages, so windows of this thread keep answering while
        // the saver ends.
        if (!waitFor([&] { return !running(); }, milliseconds)) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return long(code);
    }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// One registry value; number is filled only when the data is exactly 4 bytes and stays 0
// otherwise.
struct Value {
    std::string name;
    DWORD type = 0;
    DWORD number = 0;
};

// Lists the values under KEY by index until RegEnumValueA fails; empty when the key is missing. A
// failure ends the list there, so a value whose name or data exceeds its buffer ends it too.
std::vector<Value> storedValues()
{
    std::vector<Value> all;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return all;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // Both sizes are in and out parameters, so they are reset for each index.
        DWORD nameSize = sizeof name;
        BYTE data[512] = {};
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        Value v{name, type, 0};
        if (size == 4) std::memcpy(&v.number, data, 4);
        all.push_back(v);
    }
    RegCloseKey(key);
    return all;
}

// Opens the key for reading only; the Cancel test needs the key itself absent, not just empty.
bool keyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

class SaverRoles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(saverPath.empty()) << "pass the path of quillmark.scr";
        // Deleting a key that does not exist only fails, so the result is not checked.
        RegDeleteTreeA(HKEY_CURRENT_USER, KEY);
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, KEY); }

    // Waits up to 60 s for a window of the standard dialog class "#32770" with the caption that
    // belongs to this saver's process and is visible, so that a dialog of another process cannot
    // match.
    static HWND findDialog(const Saver& saver)
    {
        HWND found = nullptr;
        waitFor([&] {
            found = FindWindowA("#32770", DIALOG_CAPTION);
            DWORD owner = 0;
            if (found) GetWindowThreadProcessId(found, &owner);
            // Visible once its controls exist and the procedure has set them up.
            return found && owner == saver.id() && IsWindowVisible(found);
        }, 60000);
        return found;
    }

    // What a user does in the dialog: the volume track bar dragged to 40, "Show FPS" and "Exit on
    // Mouse move" ticked.
    static void editDialog(HWND dialog)
    {
        HWND volume = GetDlgItem(dialog, IDC_VOLUME);
        ASSERT_NE(volume, nullptr);
        // TBM_SETPOS only moves the thumb; the dialog learns of the move from WM_HSCROLL, so the
        // two notifications a drag sends follow, each with the track bar's handle as lParam.
        SendMessageA(volume, TBM_SETPOS, TRUE, 40);
        SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 40), LPARAM(volume));
        SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(volume));
        for (int id : {IDC_SHOW_FPS, IDC_MOUSE_EXIT}) {
            HWND box = GetDlgItem(dialog, id);
            ASSERT_NE(box, nullptr) << id;
            // BM_CLICK toggles the box; it starts unticked, so one click must leave it ticked.
            SendMessageA(box, BM_CLICK, 0, 0);
            EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED) << id;
        }
        // "Use desktop" is ticked by default and left so, which the stored UseDesktop 1 expects.
        EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_USE_DESKTOP), BM_GETCHECK, 0, 0), BST_CHECKED);
    }
};

TEST_F(SaverRoles, ConfigureOkWritesExactlyTheSettingsValues)
{
    Saver saver("/c");
    ASSERT_TRUE(saver.started());
    HWND dialog = findDialog(saver);
    ASSERT_NE(dialog, nullptr) << "no dialog \"" << DIALOG_CAPTION << "\"";
    editDialog(dialog);
    // Posted rather than sent, so this thread does not block while the dialog closes and the
    // process exits.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(saver.exitCode(30000), 0);

    // The expected Width, Height and Depth are those of the current display mode, read here.
    DEVMODEA desktop{};
    desktop.dmSize = sizeof desktop;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop));
    const std::vector<std::pair<std::string, DWORD>> expected = {
        {"ShowClock", 1}, {"TimeFormat", 0}, {"English", 0}, {"Random", 0}, {"EnableMusic", 1},
        {"EnableSFX", 1}, {"UseDesktop", 1}, {"ShowFlame", 0}, {"DefGamma", 1},
        {"Width", desktop.dmPelsWidth}, {"Height", desktop.dmPelsHeight}, {"Depth", desktop.dmBitsPerPel},
        {"Volume", 40}, {"Gamma", 50}, {"Detail", 0}, {"VSync", 0}, {"MouseExit", 1}, {"ShowFPS", 1}};
    const std::vector<Value> stored = storedValues();
    // The count is checked first, so any extra value fails even when all 18 expected ones are
    // present.
    ASSERT_EQ(stored.size(), expected.size()) << "OK writes the 18 values and nothing else";
    for (const auto& [name, number] : expected) {
        bool found = false;
        for (const Value& v : stored)
            if (v.name == name) {
                found = true;
                EXPECT_EQ(v.type, DWORD(REG_DWORD)) << name;
                EXPECT_EQ(v.number, number) << name;
            }
        EXPECT_TRUE(found) << name;
    }
}

TEST_F(SaverRoles, ConfigureCancelWritesNothing)
{
    Saver saver("/c");
    ASSERT_TRUE(saver.started());
    HWND dialog = findDialog(saver);
    ASSERT_NE(dialog, nullptr);
    editDialog(dialog);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(saver.exitCode(30000), 0);
    // After the same edits as the OK test, Cancel must not even create the key.
    EXPECT_FALSE(keyExists());
}

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The host windows need no behaviour of their own.
    return DefWindowProcA(window, message, wParam, lParam);
}

// A window of the test's own, as the settings page's little monitor.
HWND makeHost(int width, int height)
{
    WNDCLASSA c{};
    c.lpfnWndProc = hostProcedure;
    c.hInstance = GetModuleHandleA(nullptr);
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    c.lpszClassName = "QuillmarkTestHost";
    // A second call in this process fails because the class exists already; the class stays
    // usable, so the result is ignored.
    RegisterClassA(&c);
    RECT r{0, 0, width, height};
    // Widens the rectangle by frame and caption so that the client area is exactly width × height,
    // e.g. 152 × 112 for the preview.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND host = CreateWindowExA(0, "QuillmarkTestHost", "Test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Handles the creation messages before the saver gets the handle.
    pump();
    return host;
}

TEST_F(SaverRoles, ConfigureWithAParentIsOwnedByIt)
{
    HWND parent = makeHost(320, 240);
    ASSERT_NE(parent, nullptr);
    // The handle goes as a decimal number right after "/c:", e.g. "/c:65612".
    Saver saver("/c:" + std::to_string(uintptr_t(parent)));
    ASSERT_TRUE(saver.started());
    HWND dialog = findDialog(saver);
    ASSERT_NE(dialog, nullptr);
    // The dialog must be owned by the window whose handle it was given.
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), parent);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(saver.exitCode(30000), 0);
    // Destroyed only after the saver has exited, so the dialog never loses its owner while open.
    DestroyWindow(parent);
}

TEST_F(SaverRoles, PreviewFillsTheHostAndEndsWithIt)
{
    HWND host = makeHost(152, 112);
    ASSERT_NE(host, nullptr);
    // Unlike "/c:", the preview handle is a separate argument after "/p".
    Saver saver("/p " + std::to_string(uintptr_t(host)));
    ASSERT_TRUE(saver.started());
    HWND child = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // FindWindowExA with host as the parent searches only the host's direct children.
        child = FindWindowExA(host, nullptr, "SSPreview", nullptr);
        return child && IsWindowVisible(child);
    }, 60000))
        << "no preview child in the host window";
    char title[64] = {};
    GetWindowTextA(child, title, sizeof title);
    EXPECT_STREQ(title, "PreviewWindow");
    DWORD owner = 0;
    GetWindowThreadProcessId(child, &owner);
    EXPECT_EQ(owner, saver.id());
    EXPECT_EQ(GetParent(child), host);
    EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(child));
    RECT hostArea{}, childRect{};
    GetClientRect(host, &hostArea);
    GetWindowRect(child, &childRect);
    // Maps the child's screen rectangle, read as two POINTs, into host client coordinates, where
    // it must equal the host's client area.
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&childRect), 2);
    EXPECT_EQ(childRect.left, 0);
    EXPECT_EQ(childRect.top, 0);
    EXPECT_EQ(childRect.right, hostArea.right);
    EXPECT_EQ(childRect.bottom, hostArea.bottom);
    // Still running while the host exists, so the exit below follows from the host going.
    EXPECT_TRUE(saver.running());

    // Destroying the host destroys its child windows too, including the preview.
    DestroyWindow(host);
    EXPECT_EQ(saver.exitCode(20000), 0) << "the preview ends when its host goes";
}

// A "Path" folder holding data.rar and the audio module, removed with the object.
class PathFolder {
public:
    // The folder name carries this test's process ID, so that runs of the test in separate
    // processes do not share a folder. GetTempPathA's result ends in a backslash, so the name is
    // appended directly.
    PathFolder()
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        folder_ = std::string(temp) + "quillmark-run-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder_.c_str(), nullptr);
        // ok_ is true only if both copies, which overwrite files already there, and the key
        // creation succeed.
        ok_ = CopyFileA(dataPath.c_str(), file("data.rar").c_str(), FALSE) &&
              CopyFileA(modulePath.c_str(), file("bass.dll").c_str(), FALSE);
        HKEY key = nullptr;
        ok_ = ok_ && RegCreateKeyExA(HKEY_CURRENT_USER, KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
                         ERROR_SUCCESS;
        if (key) {
            // The size includes the terminating null.
            RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder_.c_str()),
                           DWORD(folder_.size() + 1));
            RegCloseKey(key);
        }
    }
    // Removes only the two copied files; RemoveDirectoryA fails if anything else is left in the
    // folder.
    ~PathFolder()
    {
        DeleteFileA(file("data.rar").c_str());
        DeleteFileA(file("bass.dll").c_str());
        RemoveDirectoryA(folder_.c_str());
    }
    bool ok() const { return ok_; }

private:
    std::string file(const char* name) const { return folder_ + "\\" + name; }
    std::string folder_;
    bool ok_ = false;
};

// Creates the key if needed and writes a 4-byte REG_DWORD; any failure is ignored without a test
// failure.
void putDWord(const char* name, DWORD value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

// As findDialog, but for the full-screen window: class "MyWindow", caption "Quillmark", this
// saver's process, visible, within 60 s.
HWND findMainWindow(const Saver& saver)
{
    HWND main = nullptr;
    waitFor([&] {
        main = FindWindowA("MyWindow", "Quillmark");
        DWORD owner = 0;
        if (main) GetWindowThreadProcessId(main, &owner);
        return main && owner == saver.id() && IsWindowVisible(main);
    }, 60000);
    return main;
}

// The saver's windows as the system sees them, and its end when the system asks it to close.
TEST_F(SaverRoles, SaverWindowIsMyWindowAndClosesAtOnce)
{
    // main sets these two only when both follow the saver's path.
    ASSERT_FALSE(dataPath.empty() || modulePath.empty()) << "pass data.rar and bass.dll after the saver";
    PathFolder path;
    ASSERT_TRUE(path.ok());
    Saver saver("/s");
    ASSERT_TRUE(saver.started());
    HWND main = findMainWindow(saver);
    ASSERT_NE(main, nullptr) << "no visible window of class MyWindow";
    EXPECT_TRUE(GetWindowLongA(main, GWL_STYLE) & WS_POPUP);
    EXPECT_TRUE(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT r{};
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    // One monitor: no cover window.
    EXPECT_EQ(FindWindowA("FakeMonitor", nullptr), nullptr);
    // The cursor is hidden over the saver.
    CURSORINFO cursor{};
    cursor.cbSize = sizeof cursor;
    // Waited for, because the cursor may be hidden some time after the window appears.
    EXPECT_TRUE(waitFor([&] { return GetCursorInfo(&cursor) && !(cursor.flags & CURSOR_SHOWING); }, 10000))
        << "the cursor still shows";

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(saver.exitCode(15000), 0) << "WM_CLOSE ends the saver";
}

// The primary display's current mode; a failed query leaves the fields zero.
DEVMODEA currentMode()
{
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

// Needs a display that offers 800 x 600 (Wine's virtual desktop does; plain Xvfb offers one mode).
TEST_F(SaverRoles, DisplayModeOfTheSettingsWhileRunningThenTheDesktopsAgain)
{
    ASSERT_FALSE(dataPath.empty() || modulePath.empty()) << "pass data.rar and bass.dll after the saver";
    bool offered = false;
    DEVMODEA m{};
    m.dmSize = sizeof m;
    // Enumerates the offered modes by index until EnumDisplaySettingsA fails, looking for 800 ×
    // 600 at 32 bits.
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &m); ++i)
        offered = offered || (m.dmPelsWidth == 800 && m.dmPelsHeight == 600 && m.dmBitsPerPel == 32);
    if (!offered) GTEST_SKIP() << "the display offers no 800 x 600 mode";
    const DEVMODEA before = currentMode();
    // The desktop must not already be 800 wide, or the change during the run could not be seen.
    ASSERT_NE(before.dmPelsWidth, 800u);

    PathFolder path;
    ASSERT_TRUE(path.ok());
    // With UseDesktop 0, the test expects the stored Width, Height and Depth to be the mode while
    // the saver runs.
    putDWord("UseDesktop", 0);
    putDWord("Width", 800);
    putDWord("Height", 600);
    putDWord("Depth", 32);
    Saver saver("/s");
    ASSERT_TRUE(saver.started());
    HWND main = findMainWindow(saver);
    ASSERT_NE(main, nullptr);
    const DEVMODEA during = currentMode();
    EXPECT_EQ(during.dmPelsWidth, 800u);
    EXPECT_EQ(during.dmPelsHeight, 600u);
    RECT r{};
    GetWindowRect(main, &r);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(saver.exitCode(15000), 0);
    // Read after the saver exits: its desktop mode must be back.
    const DEVMODEA after = currentMode();
    EXPECT_EQ(after.dmPelsWidth, before.dmPelsWidth);
    EXPECT_EQ(after.dmPelsHeight, before.dmPelsHeight);
}

// The resources of quillmark.scr: the dialogs with their captions and control counts, the pictures,
// the icon, the name the settings page shows, the version and the manifest.
TEST(SaverResources, CarriesDialogsPicturesIconVersionAndManifest)
{
    ASSERT_FALSE(saverPath.empty());
    // Loaded as data and image resource, so no code of the saver runs and only its resources are
    // read.
    HMODULE scr = LoadLibraryExA(saverPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(scr, nullptr);
    struct Dialog {
        int id;
        const wchar_t* caption;
        int controls;
    };
    for (const Dialog& d : {Dialog{101, L"Quillmark Configuration", 27}, Dialog{105, L"About", 3}}) {
        HRSRC r = FindResourceA(scr, MAKEINTRESOURCEA(d.id), MAKEINTRESOURCEA(5));   // RT_DIALOG
        ASSERT_NE(r, nullptr) << "dialog " << d.id;
        // In a DIALOGEX template as WORDs, w[0] is the version 1 and w[1] 0xFFFF; helpID, exStyle
        // and style take w[2] to w[7]; w[8] counts the controls; w[9] to w[12] hold position and
        // size; w[13] is the menu, w[14] the class and the null-terminated UTF-16 caption begins
        // at w[15].
        const auto* w = static_cast<const WORD*>(LockResource(LoadResource(scr, r)));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w[0], 1) << "DIALOGEX";
        EXPECT_EQ(w[1], 0xFFFF);
        EXPECT_EQ(int(w[8]), d.controls) << "dialog " << d.id;
        EXPECT_EQ(w[13], 0) << "no menu";
        EXPECT_EQ(w[14], 0) << "the dialog class";
        EXPECT_STREQ(reinterpret_cast<const wchar_t*>(w + 15), d.caption);
    }
    for (int id : {107, 112}) {
        // LR_CREATEDIBSECTION keeps the bitmap's own bit depth, so bmBitsPixel reports the
        // resource's 24 and not the display's depth.
        HBITMAP b = static_cast<HBITMAP>(LoadImageA(scr, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(b, nullptr) << "bitmap " << id;
        BITMAP info{};
        GetObjectA(b, sizeof info, &info);
        EXPECT_EQ(info.bmBitsPixel, 24) << id;
        if (id == 112) {
            EXPECT_EQ(info.bmWidth, 155);
            EXPECT_EQ(info.bmHeight, 115);
        }
        DeleteObject(b);
    }
    EXPECT_NE(FindResourceA(scr, MAKEINTRESOURCEA(111), MAKEINTRESOURCEA(14)), nullptr) << "icon 111";   // RT_GROUP_ICON
    char name[64] = {};
    EXPECT_GT(LoadStringA(scr, 1, name, sizeof name), 0);
    EXPECT_STREQ(name, "Quillmark");
    EXPECT_NE(FindResourceA(scr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16)), nullptr) << "version";   // RT_VERSION
    HRSRC manifest = FindResourceA(scr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));                     // RT_MANIFEST
    ASSERT_NE(manifest, nullptr);
    // The manifest resource has no terminating null, so its length comes from SizeofResource.
    const std::string text(static_cast<const char*>(LockResource(LoadResource(scr, manifest))), SizeofResource(scr, manifest));
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    FreeLibrary(scr);
}

} // namespace

// InitGoogleTest removes its own flags from argv first, so the positional arguments follow from
// index 1.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) saverPath = argv[1];
    if (argc > 3) {
        dataPath = argv[2];
        modulePath = argv[3];
    }
    return RUN_ALL_TESTS();
}
