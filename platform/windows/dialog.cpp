// The dialogs as native Windows dialogs, laid out from the control table (positions in dialog
// units, the system's dialog font): the program's dialog resource made from the table at build
// time (tools/dialog_rc), or the same template built here, run by DialogBoxIndirectParam, with
// common-control track bars.
#include "platform/dialog.h"
#include "platform/dialog_inspection.h"
#include "platform/windows/picture_bitmap.h"
#include <commctrl.h>
#include <shellapi.h>
#include <string>
#include <vector>

namespace qm::platform {
namespace {

// Ordinals of the system's predefined button, static and combo box classes, as the template format
// expects them after a 0xFFFF marker.
constexpr WORD BUTTON_ATOM = 0x0080;
constexpr WORD STATIC_ATOM = 0x0082;
constexpr WORD COMBO_BOX_ATOM = 0x0085;
// Posted from WM_INITDIALOG, so the shown hook runs only once the modal loop handles it, after
// initialisation has finished.
constexpr UINT SHOWN_MESSAGE = WM_APP + 1;
// A drop-down list's template height includes its open list.
constexpr int DROP_DOWN_EXTRA = 100;

// Set by setDialogShownHook; while it is null, reportShown does nothing.
DialogShownHook shownHook = nullptr;

// Little-endian words, aligned as the template format wants.
class TemplateWriter {
public:
    // Words are pushed as they are; with Windows' little-endian layout, the vector's memory is the
    // template itself.
    void word(WORD w) { bytes_.push_back(w); }
    void dword(DWORD d)
    {
        // The low word goes first, so 0x00010002 is written as 0x0002 followed by 0x0001.
        word(WORD(d & 0xFFFF));
        word(WORD(d >> 16));
    }
    void text(const char* s)
    {
        const std::string narrow = s ? s : "";
        // The first call asks for the length in wide characters, terminator included, because the
        // length argument is -1.
        const int n = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
        // If conversion fails, one zero character is still written, so the field stays a
        // terminated string.
        std::wstring wide(size_t(n > 0 ? n : 1), L'\0');
        if (n > 0) MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, wide.data(), n);
        for (wchar_t c : wide) word(WORD(c));
    }
    void alignToDword()
    {
        // The vector counts two-byte words, so an odd count puts the next item two bytes past a
        // four-byte boundary; one padding word realigns it.
        if (bytes_.size() % 2) word(0);
    }
    std::vector<WORD> take() { return std::move(bytes_); }

private:
    std::vector<WORD> bytes_;
};

DWORD stylesOf(ControlKind kind, bool startsGroup)
{
    // Every control is a visible child; WS_GROUP starts a new group for arrow-key navigation.
    const DWORD common = WS_CHILD | WS_VISIBLE | (startsGroup ? WS_GROUP : 0);
    switch (kind) {
    case ControlKind::DefaultButton: return common | WS_TABSTOP | BS_DEFPUSHBUTTON;
    case ControlKind::Button: return common | WS_TABSTOP | BS_PUSHBUTTON;
    case ControlKind::GroupBox: return common | BS_GROUPBOX;
    case ControlKind::DropDownList: return common | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    case ControlKind::CheckBox: return common | WS_TABSTOP | BS_AUTOCHECKBOX;
    // Only the first radio button of a group takes a tab stop, so Tab enters the group once and
    // the arrow keys move within it.
    case ControlKind::RadioButton: return common | (startsGroup ? WS_TABSTOP : 0) | BS_AUTORADIOBUTTON;
    case ControlKind::Picture: return common | SS_BITMAP;
    case ControlKind::Text: return common | SS_LEFT;
    case ControlKind::CentredText: return common | SS_CENTER;
    case ControlKind::TrackBar: return common | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS;
    }
    return common;
}

// Writes a classic DLGTEMPLATE: the header with the font size and face that DS_SETFONT requires,
// then one item per control, each starting on a four-byte boundary.
std::vector<WORD> buildTemplate(const DialogTemplate& dialog)
{
    TemplateWriter t;
    t.dword(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    // The extended style, then the control count, then an x and y of zero; DS_CENTER places the
    // dialog anyway.
    t.dword(0);
    t.word(WORD(dialog.controlCount));
    t.word(0);
    t.word(0);
    t.word(WORD(dialog.width));
    t.word(WORD(dialog.height));
    t.word(0);   // no menu
    t.word(0);   // the dialog class
    t.text(dialog.caption);
    // The point size of the font named next.
    t.word(8);
    t.text("MS Shell Dlg");
    for (int i = 0; i < dialog.controlCount; ++i) {
        const ControlTemplate& c = dialog.controls[i];
        // Consecutive radio buttons form one group; every other control starts its own.
        const bool startsGroup = c.kind != ControlKind::RadioButton || i == 0 ||
                                 dialog.controls[i - 1].kind != ControlKind::RadioButton;
        t.alignToDword();
        t.dword(stylesOf(c.kind, startsGroup));
        t.dword(0);
        t.word(WORD(c.x));
        t.word(WORD(c.y));
        t.word(WORD(c.width));
        // For example, a list 12 units tall is written as 112, which leaves room for the opened
        // list.
        t.word(WORD(c.height + (c.kind == ControlKind::DropDownList ? DROP_DOWN_EXTRA : 0)));
        t.word(WORD(c.id));
        switch (c.kind) {
        case ControlKind::DropDownList:
            t.word(0xFFFF);
            t.word(COMBO_BOX_ATOM);
            break;
        case ControlKind::Picture:
        case ControlKind::Text:
        case ControlKind::CentredText:
            t.word(0xFFFF);
            t.word(STATIC_ATOM);
            break;
        case ControlKind::TrackBar:
            // The track bar has no predefined ordinal, so its class is written by name.
            t.text(TRACKBAR_CLASSA);
            break;
        default:
            t.word(0xFFFF);
            t.word(BUTTON_ATOM);
            break;
        }
        // A picture gets an empty title here; setPictures gives it its bitmap after creation.
        t.text(c.kind == ControlKind::Picture ? "" : c.text);
        t.word(0);   // no creation data
    }
    return t.take();
}

class Controls;

// The state of one running dialog, handed to dialogProcedure through WM_INITDIALOG's lParam and
// stored in DWLP_USER; runOn frees the controls, bitmaps and icon after the dialog ends.
struct RunningDialog {
    const DialogTemplate* dialog = nullptr;
    DialogProcedure* procedure = nullptr;
    Controls* controls = nullptr;
    std::vector<HBITMAP> bitmaps;
    HICON icon = nullptr;
};

// Declared ahead so that Controls::runOwnedDialog can open a nested dialog owned by this one.
int runOn(HWND owner, const DialogTemplate& dialog, DialogProcedure& procedure);

// Adapts DialogControls to the dialog's window and reaches each control by its id through
// GetDlgItem.
class Controls final : public DialogControls {
public:
    explicit Controls(HWND window) : window_(window) {}

    bool focusMoved() const { return focusMoved_; }

    bool isTicked(int id) const override { return IsDlgButtonChecked(window_, id) == BST_CHECKED; }
    void setTicked(int id, bool on) override { CheckDlgButton(window_, id, on ? BST_CHECKED : BST_UNCHECKED); }
    void enable(int id, bool on) override { EnableWindow(item(id), on); }
    void setText(int id, const char* text) override { SetDlgItemTextA(window_, id, text ? text : ""); }
    void focus(int id) override
    {
        SetFocus(item(id));
        // Recorded so that WM_INITDIALOG keeps the procedure's focus instead of setting the
        // default.
        focusMoved_ = true;
    }

    void addListEntry(int id, const char* text) override
    {
        SendMessageA(item(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    }
    int listEntryCount(int id) const override
    {
        const LRESULT n = SendMessageA(item(id), CB_GETCOUNT, 0, 0);
        // A CB_ERR answer is reported as an empty list.
        return n == CB_ERR ? 0 : int(n);
    }
    void selectListEntry(int id, int index) override { SendMessageA(item(id), CB_SETCURSEL, WPARAM(index), 0); }
    int selectedListEntry(int id) const override
    {
        const LRESULT n = SendMessageA(item(id), CB_GETCURSEL, 0, 0);
        // -1 stands for no selection or a failed query.
        return n == CB_ERR ? -1 : int(n);
    }
    std::string listEntryText(int id, int index) const override
    {
        const LRESULT n = SendMessageA(item(id), CB_GETLBTEXTLEN, WPARAM(index), 0);
        if (n == CB_ERR || n < 0) return {};
        // Leaves room for the terminator that CB_GETLBTEXT writes; the string is then cut to the
        // length that call returned.
        std::string text(size_t(n) + 1, '\0');
        const LRESULT got = SendMessageA(item(id), CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
        text.resize(got == CB_ERR || got < 0 ? 0 : size_t(got));
        return text;
    }

    void setTrackRange(int id, int minimum, int maximum) override
    {
        SendMessageA(item(id), TBM_SETRANGEMIN, FALSE, minimum);
        // Only the second message asks for a redraw, so the bar repaints once, with both ends
        // already set.
        SendMessageA(item(id), TBM_SETRANGEMAX, TRUE, maximum);
    }
    void setTrackPosition(int id, int position) override { SendMessageA(item(id), TBM_SETPOS, TRUE, position); }
    int trackPosition(int id) const override { return int(SendMessageA(item(id), TBM_GETPOS, 0, 0)); }

    // The dialog closes once the procedure returns.
    void endDialog(int result) override { EndDialog(window_, result); }
    int runOwnedDialog(const DialogTemplate& dialog, DialogProcedure& procedure) override
    {
        // Passing this dialog's window as the owner keeps this dialog disabled until the nested
        // one closes.
        return runOn(window_, dialog, procedure);
    }

private:
    HWND item(int id) const { return GetDlgItem(window_, id); }

    HWND window_;
    bool focusMoved_ = false;
};

// The controls' windows in table order (the dialog makes them in that order); several controls
// may share an id (NO_CONTROL_ID), so the id alone does not find them.
std::vector<HWND> controlWindows(HWND window, int count)
{
    std::vector<HWND> all;
    // Walks the children in creation order and stops after count windows.
    for (HWND child = GetWindow(window, GW_CHILD); child && int(all.size()) < count;
         child = GetWindow(child, GW_HWNDNEXT))
        all.push_back(child);
    // If there are fewer windows than table entries, the rest are null, so each index still
    // matches its table entry.
    all.resize(size_t(count), nullptr);
    return all;
}

// Gives each picture control its bitmap and the dialog its icon; the handles made here are kept in
// run, and runOn destroys them after the dialog ends.
void setPictures(HWND window, RunningDialog& run)
{
    const DialogTemplate& d = *run.dialog;
    const std::vector<HWND> items = controlWindows(window, d.controlCount);
    for (int i = 0; i < d.controlCount; ++i) {
        const ControlTemplate& c = d.controls[i];
        if (c.kind != ControlKind::Picture || !c.picture || !items[size_t(i)]) continue;
        // When no bitmap can be made, the control is left as it was.
        HBITMAP bitmap = win::bitmapOf(*c.picture);
        if (!bitmap) continue;
        run.bitmaps.push_back(bitmap);
        // A resource dialog's static loaded its bitmap itself; that one goes.
        if (auto old = reinterpret_cast<HBITMAP>(
                SendMessageA(items[size_t(i)], STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap))))
            DeleteObject(old);
    }
    // One icon serves as both the big and the small icon, so runOn destroys it only once.
    if (d.icon && (run.icon = win::iconOf(*d.icon))) {
        SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(run.icon));
        SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(run.icon));
    }
}

std::string windowText(HWND window)
{
    const int n = GetWindowTextLengthA(window);
    // One extra byte for the terminator that GetWindowTextA writes; the string is then cut to the
    // characters copied, and to zero if the call fails.
    std::string text(size_t(n > 0 ? n : 0) + 1, '\0');
    const int got = GetWindowTextA(window, text.data(), int(text.size()));
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}

// Describes the dialog as shown, in client pixels: its caption, client size and base units, and
// each control's place, state and current text. The hook then receives this description together
// with the live controls.
void reportShown(HWND window, RunningDialog& run)
{
    if (!shownHook) return;
    ShownDialog shown;
    shown.caption = windowText(window);
    shown.window = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window));
    RECT client{};
    GetClientRect(window, &client);
    shown.width = client.right;
    shown.height = client.bottom;
    // Mapping a rectangle of 4 by 8 dialog units gives the base units in pixels: a font with base
    // units of 6 by 13 makes right 6 and bottom 13.
    RECT units{0, 0, 4, 8};
    MapDialogRect(window, &units);
    shown.baseUnitX = units.right;
    shown.baseUnitY = units.bottom;
    const DialogTemplate& d = *run.dialog;
    const std::vector<HWND> items = controlWindows(window, d.controlCount);
    for (int i = 0; i < d.controlCount; ++i) {
        const ControlTemplate& c = d.controls[i];
        ShownControl s;
        s.id = c.id;
        s.kind = c.kind;
        s.text = c.text ? c.text : "";
        HWND item = items[size_t(i)];
        if (item) {
            RECT r{};
            GetWindowRect(item, &r);
            // Converts the screen rectangle into the dialog's client coordinates; the two points
            // are its two corners.
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
            s.x = r.left;
            s.y = r.top;
            s.width = r.right - r.left;
            s.height = r.bottom - r.top;
            s.visible = IsWindowVisible(item);
            s.enabled = IsWindowEnabled(item);
            // The text is read back from the control so that changes made by the procedure show
            // up; a picture keeps the table's text.
            if (c.kind != ControlKind::Picture) s.text = windowText(item);
        }
        // A picture's size comes from the table even when its control window is missing.
        if (c.picture) {
            s.pictureWidth = c.picture->width;
            s.pictureHeight = c.picture->height;
        }
        shown.controls.push_back(s);
    }
    shownHook(shown, *run.controls);
}

const ControlTemplate* controlOf(const DialogTemplate& d, int id)
{
    // The first match wins, so when several controls share an id, only the first is found.
    for (int i = 0; i < d.controlCount; ++i)
        if (d.controls[i].id == id) return &d.controls[i];
    return nullptr;
}

// Clicks of buttons, check boxes and radio buttons (after they toggled themselves), Return (1),
// Escape and the close button (2).
bool isButtonCommand(const DialogTemplate& d, int id, int code)
{
    // Any other notification, including every one from lists and text controls, never reaches the
    // procedure.
    if (code != BN_CLICKED) return false;
    if (id == IDOK || id == IDCANCEL) return true;
    const ControlTemplate* c = controlOf(d, id);
    return c && (c->kind == ControlKind::DefaultButton || c->kind == ControlKind::Button ||
                 c->kind == ControlKind::CheckBox || c->kind == ControlKind::RadioButton);
}

INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This is null for messages that arrive before WM_INITDIALOG stores the pointer, and the cases
    // below check for that.
    auto* run = reinterpret_cast<RunningDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        run = reinterpret_cast<RunningDialog*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        // runOn frees this after DialogBoxIndirectParamA returns.
        run->controls = new Controls(window);
        setPictures(window, *run);
        run->procedure->initDialog(*run->controls);
        PostMessageA(window, SHOWN_MESSAGE, 0, 0);
        // The default focus unless the procedure placed it.
        return run->controls->focusMoved() ? FALSE : TRUE;
    }
    case SHOWN_MESSAGE:
        if (run) reportShown(window, *run);
        return TRUE;
    case WM_COMMAND:
        // Returning FALSE leaves the command to the default dialog handling.
        if (!run || !isButtonCommand(*run->dialog, LOWORD(wParam), HIWORD(wParam))) return FALSE;
        // The procedure's answer decides whether the message counts as handled.
        return run->procedure->command(*run->controls, LOWORD(wParam)) ? TRUE : FALSE;
    case WM_HSCROLL: {
        if (!run || !lParam) return FALSE;
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        const ControlTemplate* c = controlOf(*run->dialog, id);
        const int code = LOWORD(wParam);
        // Only controls the table lists as track bars are answered; codes after TB_ENDTRACK go on
        // unhandled.
        if (!c || c->kind != ControlKind::TrackBar || code > TB_ENDTRACK) return FALSE;
        // TB_LINEUP .. TB_ENDTRACK run in the order of TrackNotification.
        return run->procedure->trackBarMoved(*run->controls, id, TrackNotification(code)) ? TRUE : FALSE;
    }
    default:
        return FALSE;
    }
}

// Reads a name-or-ordinal field of a dialog template; returns the word after it.
const WORD* skipNameOrOrdinal(const WORD* p)
{
    // A zero word means an empty field, and 0xFFFF is followed by one ordinal word; anything else
    // is a terminated wide string.
    if (*p == 0x0000) return p + 1;
    if (*p == 0xFFFF) return p + 2;
    while (*p) ++p;
    return p + 1;
}

// Carries the caption and control count into the enumeration callback, and the matching template
// back out.
struct ResourceSearch {
    std::wstring caption;
    int controlCount = 0;
    LPCDLGTEMPLATEA found = nullptr;
};

// A DIALOGEX resource with the table's caption and number of controls.
BOOL CALLBACK matchDialogResource(HMODULE module, LPCSTR, LPSTR name, LONG_PTR parameter)
{
    auto* search = reinterpret_cast<ResourceSearch*>(parameter);
    HRSRC resource = FindResourceA(module, name, MAKEINTRESOURCEA(5));   // RT_DIALOG
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    // A locked resource stays mapped as long as its module is loaded, so the pointer kept in found
    // remains usable after the callback returns.
    const auto* words = static_cast<const WORD*>(loaded ? LockResource(loaded) : nullptr);
    const DWORD size = resource ? SizeofResource(module, resource) : 0;
    // dlgVer 1, signature 0xFFFF, help id, extended style, style, item count, x, y, cx, cy.
    if (!words || size < 26 || words[0] != 1 || words[1] != 0xFFFF) return TRUE;
    // The first two words, followed by two words each for the help id, the extended style and the
    // style, make the item count word 8.
    const int count = words[8];
    // Word 13 comes after x, y, cx and cy; the menu and class fields are skipped to reach the
    // title.
    const WORD* p = skipNameOrOrdinal(skipNameOrOrdinal(words + 13));   // menu, class
    const std::wstring title(reinterpret_cast<const wchar_t*>(p));
    // A match needs both the caption and the control count; returning FALSE for the first match
    // stops the enumeration.
    if (count == search->controlCount && title == search->caption) {
        search->found = reinterpret_cast<LPCDLGTEMPLATEA>(words);
        return FALSE;
    }
    return TRUE;
}

// The dialog as the resource script holds it (made from the same table at build time); null when
// the program carries no such resource.
LPCDLGTEMPLATEA resourceTemplate(const DialogTemplate& dialog)
{
    ResourceSearch search;
    const char* caption = dialog.caption ? dialog.caption : "";
    const int n = MultiByteToWideChar(CP_ACP, 0, caption, -1, nullptr, 0);
    search.caption.assign(size_t(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, caption, -1, search.caption.data(), n);
    // Drops the terminator that the -1 length counted, so the comparison with the resource's title
    // can match; for an empty caption, the size goes from 1 to 0.
    search.caption.resize(search.caption.size() - 1);
    search.controlCount = dialog.controlCount;
    // The enumeration ends early once the callback returns FALSE, and found then holds the match;
    // if nothing matches, found stays null.
    EnumResourceNamesA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(5), matchDialogResource,
                       reinterpret_cast<LONG_PTR>(&search));
    return search.found;
}

int runOn(HWND owner, const DialogTemplate& dialog, DialogProcedure& procedure)
{
    // Runs once per process, on the first dialog, so that the track bar class is registered before
    // any template names it.
    static const bool controlsReady = [] {
        INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)controlsReady;
    // The resource when the program has it, else the same template made here from the table.
    std::vector<WORD> words;
    // The local words vector has to outlive DialogBoxIndirectParamA, which reads the template
    // while it creates the dialog.
    LPCDLGTEMPLATEA layout = resourceTemplate(dialog);
    if (!layout) {
        words = buildTemplate(dialog);
        layout = reinterpret_cast<LPCDLGTEMPLATEA>(words.data());
    }
    RunningDialog run;
    run.dialog = &dialog;
    run.procedure = &procedure;
    const INT_PTR result = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), layout, owner, dialogProcedure,
                                                   reinterpret_cast<LPARAM>(&run));
    // This runs after the dialog has ended, whether or not it was created.
    delete run.controls;
    for (HBITMAP b : run.bitmaps) DeleteObject(b);
    if (run.icon) DestroyIcon(run.icon);
    return int(result);
}

std::string lastError;

} // namespace

int runDialog(const DialogTemplate& dialog, DialogProcedure& procedure, uint32_t ownerWindow)
{
    HWND owner = reinterpret_cast<HWND>(uintptr_t(ownerWindow));
    // A handle that no longer names a window is dropped, and the dialog then opens without an
    // owner.
    if (owner && !IsWindow(owner)) owner = nullptr;
    const int result = runOn(owner, dialog, procedure);
    // DialogBoxIndirectParamA returns -1 when it cannot create the dialog; any other value is the
    // result passed to endDialog.
    if (result == -1) lastError = "the dialog could not be created";
    return result;
}

const char* dialogError()
{
    // This keeps the last failure message, because a successful run does not clear it.
    return lastError.c_str();
}

void setDialogShownHook(DialogShownHook hook)
{
    shownHook = hook;
}

std::string openWebPage(const char* address)
{
    if (!address || !*address) return "no address";
    // Values above 32 mean the shell started the opener.
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL));
    // An empty string means success; a failure comes back as text that includes the shell's result
    // code.
    if (result > 32) return {};
    return "the shell found no program for web pages (error " + std::to_string(result) + ")";
}

} // namespace qm::platform
