// qm-dialog-rc: writes dialogs 101 and 105 as resource-script DIALOGEX blocks from the one control
// table of host/config_dialog.cpp, for the Windows build's resource script. Usage: qm-dialog-rc OUT.rc
#include "host/config_dialog.h"
#include "resources/pictures.h"

#include <cstdio>
#include <string>

namespace {

using qm::platform::ControlKind;
using qm::platform::ControlTemplate;
using qm::platform::DialogTemplate;

// A resource-script string: quotes doubled, line breaks and backslashes escaped.
std::string quoted(const char* text)
{
    std::string out = "\"";
    // A null text is written as an empty quoted string. For example, the text a"b becomes "a""b",
    // with the inner quote doubled inside the outer quotes.
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '"') out += "\"\"";
        else if (*p == '\n') out += "\\n";
        else if (*p == '\\') out += "\\\\";
        else out += *p;
    }
    return out + "\"";
}

// Finds the picture's resource id by comparing the control's picture pointer with the address of
// each PICTURE_RESOURCES entry, not by comparing contents. A picture that is not in that table
// gives 0.
int pictureId(const ControlTemplate& c)
{
    for (int i = 0; i < qm::PICTURE_RESOURCE_COUNT; ++i)
        if (&qm::PICTURE_RESOURCES[i].picture == c.picture) return qm::PICTURE_RESOURCES[i].id;
    return 0;
}

// The same classes and styles as the in-memory template of platform/windows/dialog.cpp.
void writeControl(FILE* out, const DialogTemplate& d, int i)
{
    const ControlTemplate& c = d.controls[i];
    // A control starts a new WS_GROUP unless it is a radio button that directly follows another
    // radio button, so a run of adjacent radio buttons forms one group. For the kinds Text,
    // RadioButton, RadioButton, Button, the flag goes on controls 0, 1 and 3. Testing i == 0 first
    // keeps d.controls[i - 1] in range.
    const bool startsGroup = c.kind != ControlKind::RadioButton || i == 0 ||
                             d.controls[i - 1].kind != ControlKind::RadioButton;
    const std::string group = startsGroup ? " | WS_GROUP" : "";
    const char* cls = "\"Button\"";
    std::string style;
    std::string text = quoted(c.text);
    int height = c.height;
    switch (c.kind) {
    case ControlKind::DefaultButton: style = "BS_DEFPUSHBUTTON | WS_TABSTOP"; break;
    case ControlKind::Button: style = "BS_PUSHBUTTON | WS_TABSTOP"; break;
    case ControlKind::GroupBox: style = "BS_GROUPBOX"; break;
    case ControlKind::CheckBox: style = "BS_AUTOCHECKBOX | WS_TABSTOP"; break;
    // Only the first radio button of a run gets WS_TABSTOP.
    case ControlKind::RadioButton: style = std::string("BS_AUTORADIOBUTTON") + (startsGroup ? " | WS_TABSTOP" : ""); break;
    case ControlKind::DropDownList:
        cls = "\"ComboBox\"";
        style = "CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP";
        height += 100;   // the open list
        break;
    case ControlKind::Picture:
        cls = "\"Static\"";
        style = "SS_BITMAP";
        // A bitmap static names its picture by resource id instead of quoted text.
        text = std::to_string(pictureId(c));
        break;
    case ControlKind::Text: cls = "\"Static\""; style = "SS_LEFT"; break;
    case ControlKind::CentredText: cls = "\"Static\""; style = "SS_CENTER"; break;
    case ControlKind::TrackBar: cls = "\"msctls_trackbar32\""; style = "TBS_HORZ | TBS_NOTICKS | WS_TABSTOP"; break;
    }
    // Writes the generic CONTROL form: text, id, class, then the style with the common child and
    // visible flags and any group flag, then x, y, width and height.
    std::fprintf(out, "  CONTROL %s, %d, %s, %s | WS_CHILD | WS_VISIBLE%s, %d, %d, %d, %d\n", text.c_str(), c.id, cls,
                 style.c_str(), group.c_str(), c.x, c.y, c.width, height);
}

void writeDialog(FILE* out, int id, const DialogTemplate& d)
{
    std::fprintf(out, "%d DIALOGEX 0, 0, %d, %d\n", id, d.width, d.height);
    std::fprintf(out, "STYLE DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU\n");
    std::fprintf(out, "CAPTION %s\n", quoted(d.caption).c_str());
    std::fprintf(out, "FONT 8, \"MS Shell Dlg\"\nBEGIN\n");
    // Controls are written in table order, and writeControl depends on that order to find the runs
    // of radio buttons.
    for (int i = 0; i < d.controlCount; ++i) writeControl(out, d, i);
    std::fprintf(out, "END\n\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage; exit code 1 means the output file could not be opened or
    // closed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: qm-dialog-rc OUT.rc\n");
        return 2;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by qm-dialog-rc from the control tables of host/config_dialog.cpp.\n"
                      "#include <windows.h>\n#include <commctrl.h>\n\n");
    writeDialog(out, 101, qm::configurationDialog());
    writeDialog(out, 105, qm::aboutBox());
    // fclose flushes the buffered output, so a failed write may only show up here, and it still
    // gives exit code 1.
    return std::fclose(out) == 0 ? 0 : 1;
}
