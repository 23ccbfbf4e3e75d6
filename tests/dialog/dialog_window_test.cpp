// The configuration dialog and the About box on GTK under a private X server, driven with xdotool:
// every control of the table in its place, Return and Escape, the track bars' notifications from
// keys, a drag and the wheel. With QM_SCREENSHOT_DIR set, the dialogs are saved there as PNG
// pictures.
#include "host/config_dialog.h"
#include "platform/dialog_inspection.h"
#include "platform/registry_store.h"
#include "tests/support/config_home.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qm {
namespace {

using platform::ControlKind;
using platform::DialogControls;
using platform::ShownDialog;
using platform::TrackNotification;

// Each test sets this before calling runDialog and TearDown clears it. It is called for every
// dialog shown, including an About box opened from inside the configuration dialog.
std::function<void(const ShownDialog&, DialogControls&)> whenShown;
// Driver threads run xdotool while runDialog's event loop runs on the test thread. They are joined
// only in TearDown, after runDialog has returned.
std::vector<std::thread> drivers;

// setDialogShownHook takes a plain function, so this forwards to whenShown. A dialog shown while
// no test hook is set goes on untouched.
void dispatchShown(const ShownDialog& shown, DialogControls& controls)
{
    if (whenShown) whenShown(shown, controls);
}

void run(const std::string& command)
{
    // A command that exits nonzero marks the test failed but lets it continue, because ADD_FAILURE
    // is not fatal.
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "failed: " << command;
}

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Runs xdotool steps beside the dialog's own event loop, one at a time.
void drive(std::function<void()> steps)
{
    // The thread starts at once, so the shown hook returns promptly and the dialog's loop stays
    // free to handle the keys the thread sends.
    drivers.emplace_back(std::move(steps));
}

std::string windowArg(unsigned long window)
{
    // xdotool and import both take the X window id as a decimal number.
    return std::to_string(window);
}

void key(unsigned long window, const std::string& keys)
{
    // "--sync" waits until the window really has focus, and the keys go 60 ms apart. The 0.15 s
    // pause lets the dialog handle them before the next step.
    run("xdotool windowfocus --sync " + windowArg(window) + " key --delay 60 " + keys);
    pause(0.15);
}

void screenshot(unsigned long window, const char* name)
{
    const char* dir = std::getenv("QM_SCREENSHOT_DIR");
    // Nothing is captured when the variable is unset or empty. The picture is written by
    // ImageMagick's import, with the path in single quotes.
    if (dir && *dir) run("import -window " + windowArg(window) + " '" + std::string(dir) + "/" + name + "'");
}

const platform::ShownControl* find(const ShownDialog& shown, int id)
{
    // Returns the first control with that id, or nullptr. Callers dereference the result directly,
    // so the id must be one the dialog shows.
    for (const platform::ShownControl& c : shown.controls)
        if (c.id == id) return &c;
    return nullptr;
}

// Wraps the dialog's procedure and writes down what each track-bar notification left behind.
class Recording final : public platform::DialogProcedure {
public:
    // Each move pairs the thumb's position with the gamma setting as they stood after the dialog
    // handled the notification. This lets a test tell a moved thumb apart from a changed setting.
    struct Move {
        TrackNotification notification;
        int position;
        uint32_t gamma;
    };
    // Both references are held, not copied, so the dialog and the settings must outlive this
    // wrapper.
    explicit Recording(ConfigDialog& inner, Settings& s) : inner_(inner), settings_(s) {}
    bool initDialog(DialogControls& c) override { return inner_.initDialog(c); }
    bool command(DialogControls& c, int id) override { return inner_.command(c, id); }
    bool trackBarMoved(DialogControls& c, int id, TrackNotification n) override
    {
        // The inner dialog runs first, so the record shows the state after the notification was
        // handled. Only the brightness bar is recorded.
        bool handled = inner_.trackBarMoved(c, id, n);
        if (id == IDC_BRIGHTNESS) moves.push_back({n, c.trackPosition(IDC_BRIGHTNESS), settings_.gamma});
        return handled;
    }
    std::vector<Move> moves;

private:
    ConfigDialog& inner_;
    Settings& settings_;
};

class DialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook is installed before any runDialog call, so the first dialog shown already
        // reaches whenShown.
        platform::setDialogShownHook(dispatchShown);
        // Whatever was loaded, these fixed values give every test the same start. The brightness
        // thumb begins at 50, and with Use Desktop Settings on, the mode list starts disabled.
        record.load();
        record.useDesktop = true;
        record.defGamma = false;
        record.gamma = 50;
        record.volume = 70;
        record.enableMusic = true;
    }
    void TearDown() override
    {
        // Threads are joined before the hook is cleared, since a driver may still be sending its
        // last keys.
        for (std::thread& t : drivers) t.join();
        drivers.clear();
        whenShown = nullptr;
        platform::setDialogShownHook(nullptr);
    }
    // The settings file appears only when OK saves, so its presence tells whether the dialog wrote
    // anything.
    bool settingsFileExists() const { return std::filesystem::exists(home.settingsFile()); }

    test::ConfigHome home;
    Settings record;
};

TEST_F(DialogWindowTest, ShowsEveryControlOfTheTableInItsPlaceAndReturnConfirms)
{
    ConfigDialog dialog(record, primaryDisplayModes());
    ShownDialog seen;
    whenShown = [&](const ShownDialog& shown, DialogControls&) {
        seen = shown;
        screenshot(shown.window, "configuration-dialog.png");
        drive([w = shown.window] { key(w, "Return"); });
    };
    EXPECT_EQ(platform::runDialog(configurationDialog(), dialog, 0), IDOK);
    EXPECT_TRUE(settingsFileExists()) << "OK saves";

    const platform::DialogTemplate& table = configurationDialog();
    EXPECT_EQ(seen.caption, "Quillmark Configuration");
    ASSERT_GT(seen.baseUnitX, 0);
    ASSERT_GT(seen.baseUnitY, 0);
    // Dialog units become pixels as units × baseUnitX / 4 across and units × baseUnitY / 8 down,
    // rounded. With baseUnitX 8, a width of 20 units is 40 pixels; with baseUnitY 16, 10 units is
    // 20 pixels.
    auto px = [&](int units) { return int(std::lround(units * seen.baseUnitX / 4.0)); };
    auto py = [&](int units) { return int(std::lround(units * seen.baseUnitY / 8.0)); };
    EXPECT_GE(seen.width, px(table.width));
    EXPECT_GE(seen.height, py(table.height));
    // Shown controls are matched to the table by index, so they must appear in the table's order.
    ASSERT_EQ(int(seen.controls.size()), table.controlCount);
    for (int i = 0; i < table.controlCount; ++i) {
        const platform::ControlTemplate& t = table.controls[i];
        const platform::ShownControl& c = seen.controls[size_t(i)];
        SCOPED_TRACE("control " + std::to_string(i) + " (" + std::to_string(t.id) + ")");
        EXPECT_EQ(c.id, t.id);
        EXPECT_EQ(c.kind, t.kind);
        EXPECT_TRUE(c.visible);
        EXPECT_EQ(c.x, px(t.x));
        EXPECT_EQ(c.y, py(t.y));
        // A picture is checked by the size of its image rather than by the table's box, and then
        // skipped.
        if (t.kind == ControlKind::Picture) {
            EXPECT_EQ(c.pictureWidth, 280);
            EXPECT_EQ(c.pictureHeight, 140);
            continue;
        }
        EXPECT_GE(c.width, px(t.width));
        // The height of a drop-down list is not compared with the table.
        if (t.kind != ControlKind::DropDownList) {
            EXPECT_GE(c.height, py(t.height));
        }
        // These labels get their text when the dialog opens, so they are checked after the loop
        // and not against the table.
        bool textSetAtOpening = t.id == IDC_BRIGHTNESS_LABEL || t.id == IDC_VOLUME_LABEL || t.id == IDC_PRODUCTS_TEXT;
        if (t.kind != ControlKind::DropDownList && t.kind != ControlKind::TrackBar && !textSetAtOpening) {
            EXPECT_EQ(c.text, t.text);
        }
    }
    // Laid out tightly: no horizontal band of the window without any control in it, down to the
    // bottom edge (the band above OK and Cancel was a third of the dialog's height).
    std::vector<std::pair<int, int>> rows;
    // This sweep starts from the top edge. covered is the lowest bottom edge seen so far, and each
    // gap is a row's top minus covered. For rows (0,20) and (30,50) in a window 60 high, the gaps
    // are 0, 10 and, at the bottom, 60 − 50 = 10.
    for (const platform::ShownControl& c : seen.controls) rows.emplace_back(c.y, c.y + c.height);
    std::sort(rows.begin(), rows.end());
    int covered = 0, widestGap = 0;
    for (const auto& [top, bottom] : rows) {
        widestGap = std::max(widestGap, top - covered);
        covered = std::max(covered, bottom);
    }
    widestGap = std::max(widestGap, seen.height - covered);
    // The allowed gap is 10 dialog units.
    EXPECT_LE(widestGap, py(10)) << "pixels without a control, in a window " << seen.height << " high";
    EXPECT_EQ(find(seen, IDC_BRIGHTNESS_LABEL)->text, "Brightness (100%)");
    EXPECT_EQ(find(seen, IDC_VOLUME_LABEL)->text, "Volume (70%)");
    EXPECT_EQ(find(seen, IDC_PRODUCTS_TEXT)->text, PRODUCTS_TEXT);
    EXPECT_FALSE(find(seen, IDC_MODE_LIST)->enabled) << "Use Desktop Settings is on";
    EXPECT_TRUE(find(seen, IDC_BRIGHTNESS)->enabled);
}

TEST_F(DialogWindowTest, EscapeCancelsAndWritesNothing)
{
    ConfigDialog dialog(record, primaryDisplayModes());
    whenShown = [&](const ShownDialog& shown, DialogControls&) {
        drive([w = shown.window] {
            key(w, "Tab Tab space");   // whatever the keys changed stays unsaved
            key(w, "Escape");
        });
    };
    EXPECT_EQ(platform::runDialog(configurationDialog(), dialog, 0), IDCANCEL);
    EXPECT_FALSE(settingsFileExists());
}

TEST_F(DialogWindowTest, TrackBarKeysMoveTheThumbButOnlyDragsAndPagesChangeTheSetting)
{
    ConfigDialog inner(record, primaryDisplayModes());
    Recording dialog(inner, record);
    whenShown = [&](const ShownDialog& shown, DialogControls& controls) {
        const platform::ShownControl* bar = find(shown, IDC_BRIGHTNESS);
        // Focus must be on the bar so the arrow keys reach it.
        controls.focus(IDC_BRIGHTNESS);
        int y = bar->y + bar->height / 2;
        std::string w = windowArg(shown.window);
        // The thumb sits in the middle (50 of 0..100); drag it beyond the left end.
        std::string drag = "xdotool mousemove --window " + w + " " + std::to_string(bar->x + bar->width / 2) + " " +
                           std::to_string(y) + " sleep 0.1 mousedown 1 sleep 0.1 mousemove --window " + w + " " +
                           std::to_string(bar->x + bar->width / 4) + " " + std::to_string(y) +
                           " sleep 0.1 mousemove --window " + w + " " + std::to_string(bar->x - 40) + " " +
                           std::to_string(y) + " sleep 0.1 mouseup 1";
        drive([=] {
            // Right, Right and Left take the thumb 50 → 51 → 52 → 51. End then sends it to 100 and
            // Home to 0, which gives entries 0 to 4 checked below.
            key(shown.window, "Right Right Left");
            key(shown.window, "End");
            key(shown.window, "Home");
            run(drag);
            pause(0.2);
            key(shown.window, "End");
            key(shown.window, "Page_Up");
            key(shown.window, "Escape");
        });
    };
    EXPECT_EQ(platform::runDialog(configurationDialog(), dialog, 0), IDCANCEL);

    // Arrow keys, End and Home: the thumb moves, the setting stays.
    std::vector<Recording::Move> keys;
    for (const Recording::Move& m : dialog.moves)
        if (m.notification != TrackNotification::EndTrack) keys.push_back(m);
    ASSERT_GE(keys.size(), 6u);
    EXPECT_EQ(keys[0].notification, TrackNotification::LineDown);
    EXPECT_EQ(keys[0].position, 51);
    EXPECT_EQ(keys[2].notification, TrackNotification::LineUp);
    EXPECT_EQ(keys[3].notification, TrackNotification::Bottom);
    EXPECT_EQ(keys[3].position, 100);
    EXPECT_EQ(keys[4].notification, TrackNotification::Top);
    EXPECT_EQ(keys[4].position, 0);
    // None of the five key moves changed gamma from 50.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(keys[i].gamma, 50u) << i;

    // The drag reports the thumb's track and leaves the setting at the left end.
    bool dragged = false;
    size_t i = 5;
    // From entry 5 on, each ThumbTrack sets gamma to the thumb's position. The last one is 0
    // because the drag ended 40 pixels left of the bar.
    for (; i < keys.size() && keys[i].notification == TrackNotification::ThumbTrack; ++i) {
        dragged = true;
        EXPECT_EQ(keys[i].gamma, uint32_t(keys[i].position));
    }
    EXPECT_TRUE(dragged);
    EXPECT_EQ(keys[i - 1].gamma, 0u);

    // End moves the thumb alone; Page Up then changes the setting to where the thumb went.
    ASSERT_EQ(keys.size(), i + 2);
    EXPECT_EQ(keys[i].notification, TrackNotification::Bottom);
    EXPECT_EQ(keys[i].gamma, 0u);
    EXPECT_TRUE(keys[i + 1].notification == TrackNotification::PageUp ||
                keys[i + 1].notification == TrackNotification::PageDown);
    EXPECT_EQ(keys[i + 1].gamma, uint32_t(keys[i + 1].position));
    EXPECT_NE(keys[i + 1].gamma, 0u);
    EXPECT_EQ(record.gamma, keys[i + 1].gamma);
    // Escape leaves the changed setting in memory only; nothing is written.
    EXPECT_FALSE(settingsFileExists());
}

// The wheel over a track bar steps the thumb a line at a time, as the arrow keys do: the setting
// stays where it was.
TEST_F(DialogWindowTest, TheWheelStepsTheThumbByLinesAndLeavesTheSetting)
{
    ConfigDialog inner(record, primaryDisplayModes());
    Recording dialog(inner, record);
    whenShown = [&](const ShownDialog& shown, DialogControls&) {
        const platform::ShownControl* bar = find(shown, IDC_BRIGHTNESS);
        const std::string w = windowArg(shown.window);
        const std::string over = "xdotool mousemove --window " + w + " " + std::to_string(bar->x + bar->width / 2) +
                                 " " + std::to_string(bar->y + bar->height / 2) + " sleep 0.1 ";
        drive([=] {
            // Button 4 is the wheel turning up and button 5 down: three notches up, then two down,
            // 150 ms apart.
            run(over + "click --delay 150 --repeat 3 4");
            pause(0.2);
            run(over + "click --delay 150 --repeat 2 5");
            pause(0.2);
            key(shown.window, "Escape");
        });
    };
    EXPECT_EQ(platform::runDialog(configurationDialog(), dialog, 0), IDCANCEL);
    std::vector<Recording::Move> steps;
    for (const Recording::Move& m : dialog.moves)
        if (m.notification != TrackNotification::EndTrack) steps.push_back(m);
    ASSERT_GE(steps.size(), 2u) << "the wheel reached the track bar";
    int up = 0, down = 0;
    for (const Recording::Move& m : steps) {
        // Every wheel notch must arrive as a line step and leave gamma at 50.
        EXPECT_TRUE(m.notification == TrackNotification::LineUp || m.notification == TrackNotification::LineDown);
        (m.notification == TrackNotification::LineUp ? up : down) += 1;
        EXPECT_EQ(m.gamma, 50u);
    }
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
    EXPECT_NE(steps.front().position, 50) << "the thumb moved";
    EXPECT_EQ(record.gamma, 50u);
}

TEST_F(DialogWindowTest, AboutOpensTheAboutBoxOverTheDialog)
{
    ConfigDialog dialog(record, primaryDisplayModes());
    ShownDialog about;
    // This flag is atomic because it is written by the About box's driver thread and read by the
    // configuration dialog's driver thread and by the test thread.
    std::atomic<bool> aboutClosed{false};
    whenShown = [&](const ShownDialog& shown, DialogControls&) {
        // The hook is called again for the About box, which is opened from within the
        // configuration dialog's loop. It is recognised by its caption and closed with Return.
        if (shown.caption == "About") {
            about = shown;
            screenshot(shown.window, "about-box.png");
            drive([&, w = shown.window] {
                key(w, "Return");
                aboutClosed = true;
            });
            return;
        }
        // Any other caption is the configuration dialog; its About button is clicked at its
        // centre.
        const platform::ShownControl* button = find(shown, IDC_ABOUT);
        std::string click = "xdotool mousemove --window " + windowArg(shown.window) + " " +
                            std::to_string(button->x + button->width / 2) + " " +
                            std::to_string(button->y + button->height / 2) + " click 1";
        drive([&, click, w = shown.window] {
            run(click);
            // The driver waits at most 100 × 0.05 s = 5 s for the About box to close, then 0.2 s
            // more before Escape cancels the configuration dialog.
            for (int i = 0; i < 100 && !aboutClosed; ++i) pause(0.05);
            pause(0.2);
            key(w, "Escape");
        });
    };
    EXPECT_EQ(platform::runDialog(configurationDialog(), dialog, 0), IDCANCEL);
    EXPECT_TRUE(aboutClosed);
    EXPECT_EQ(about.caption, "About");
    ASSERT_EQ(about.controls.size(), 3u);
    EXPECT_EQ(about.controls[0].kind, ControlKind::GroupBox);
    EXPECT_EQ(about.controls[1].kind, ControlKind::CentredText);
    // rfind with a start of 0 matches only at the beginning, so this checks that the text begins
    // with "Quillmark".
    EXPECT_EQ(about.controls[1].text.rfind("Quillmark", 0), 0u);
    EXPECT_EQ(about.controls[2].text, "OK");
    EXPECT_FALSE(settingsFileExists());
}

} // namespace
} // namespace qm
