/*
 * Shows a picture in a child window inside a host window, which is given as a 32-bit handle, and
 * runs its own message loop until the window ends. A timer regularly checks whether the host still
 * exists or a quit signal is pending. Destroying the child posts a quit, which ends the loop. The
 * picture pointer is shared with the window procedure only for the time of the run.
 * createPreviewHost makes a top-level window whose handle can be passed to runPreviewWindow.
 */
#include "platform/preview_window.h"
#include "platform/quit_signals.h"
#include "platform/windows/picture_bitmap.h"

namespace qm::platform {
namespace {

constexpr const char* PREVIEW_CLASS = "SSPreview";
constexpr const char* PREVIEW_TITLE = "PreviewWindow";
constexpr const char* HOST_CLASS = "QuillmarkPreviewHost";
// Every 250 ms the timer has previewProcedure check the host and the quit signal.
constexpr UINT_PTR HOST_CHECK_TIMER = 1;
constexpr UINT HOST_CHECK_MS = 250;

// Set by runPreviewWindow before the child exists and cleared after its loop; painting skips the
// picture while it is null.
const Picture* shownPicture = nullptr;
HWND hostOfPreview = nullptr;

// The picture at its own size in the top-left corner; the black class brush beyond it.
LRESULT CALLBACK previewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (shownPicture) win::paintPicture(dc, *shownPicture);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_TIMER:
        // The host may go without destroying us first (it lives in another process).
        if (!IsWindow(hostOfPreview) || quitSignalPending()) DestroyWindow(window);
        return 0;
    case WM_CLOSE:
    case WM_DESTROY:
        // Both post a quit without DefWindowProcA, so a close ends the loop and runPreviewWindow
        // destroys the child afterwards.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool registerClass(const char* name, WNDPROC procedure, int brush, UINT style)
{
    WNDCLASSA c{};
    c.style = style;
    c.lpfnWndProc = procedure;
    c.hInstance = GetModuleHandleA(nullptr);
    c.hCursor = LoadCursor(nullptr, IDC_ARROW);
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(brush));
    c.lpszClassName = name;
    return RegisterClassA(&c) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

int runPreviewWindow(uint32_t hostWindow, const Picture& picture)
{
    // The 32-bit value is widened back to a window handle.
    HWND host = reinterpret_cast<HWND>(uintptr_t(hostWindow));
    if (!hostWindow || !IsWindow(host)) return 0;
    if (!registerClass(PREVIEW_CLASS, previewProcedure, BLACK_BRUSH, CS_HREDRAW | CS_VREDRAW)) return 0;
    RECT area{};
    GetClientRect(host, &area);
    AdjustWindowRect(&area, WS_CHILD | WS_VISIBLE, FALSE);
    shownPicture = &picture;
    hostOfPreview = host;
    HWND child = CreateWindowExA(0, PREVIEW_CLASS, PREVIEW_TITLE, WS_CHILD | WS_VISIBLE, area.left, area.top,
                                 area.right - area.left, area.bottom - area.top, host, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    if (!child) return 0;
    ShowWindow(child, SW_SHOW);
    SetTimer(child, HOST_CHECK_TIMER, HOST_CHECK_MS, nullptr);
    MSG msg;
    // The loop ends on WM_QUIT (0) or on an error (-1).
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The child may already be gone by the timer path.
    if (IsWindow(child)) DestroyWindow(child);
    shownPicture = nullptr;
    return 1;
}

const char* previewError()
{
    // Always an empty string.
    return "";
}

uint32_t createPreviewHost(int width, int height)
{
    if (!registerClass(HOST_CLASS, DefWindowProcA, WHITE_BRUSH, 0)) return 0;
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExA(0, HOST_CLASS, "Preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    // The handle is narrowed to uint32_t, the form runPreviewWindow takes; 0 when creation fails.
    return uint32_t(reinterpret_cast<uintptr_t>(window));
}

void destroyPreviewHost(uint32_t window)
{
    if (window) DestroyWindow(reinterpret_cast<HWND>(uintptr_t(window)));
}

} // namespace qm::platform
