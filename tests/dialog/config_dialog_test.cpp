// The configuration dialog's procedure on plain control records: what each command, track-bar
// notification and OK does to the controls, the settings record and the settings file.
#include "host/config_dialog.h"
#include "platform/registry_store.h"
#include "tests/dialog/control_board.h"
#include "tests/support/config_home.h"
#include "tests/support/message_recorder.h"
#include "tests/support/test_files.h"
#include <gtest/gtest.h>
#include "tests/support/temp_folder.h"
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace qm {
namespace {

using platform::DisplayMode;
using platform::TrackNotification;
using test::ControlBoard;

// The display's own mode. The dialog selects it whenever useDesktop is on, whatever width and
// height the record holds.
const DisplayMode DESKTOP{1024, 768, 32};

// A display that lists 800 x 600 at 16 bits twice in a row (two refresh rates), modes below the
// minimum, and its own mode.
ModeChoices displayModes()
{
    // Nine modes go in. The adjacent second 800 x 600 x 16, plus 640 x 480 x 8 and 512 x 384 x 32
    // (below the 640 x 480, 16-bit minimum), are dropped, which leaves the six LISTED entries.
    return {{{1280, 1024, 32}, {1024, 768, 32}, {1024, 768, 16}, {800, 600, 32}, {800, 600, 16},
             {800, 600, 16}, {640, 480, 32}, {640, 480, 8}, {512, 384, 32}},
            DESKTOP};
}

// Entry text is "width x height depth bits", in the order the display lists the modes.
const std::vector<std::string> LISTED = {"1280 x 1024 32 bits", "1024 x 768 32 bits", "1024 x 768 16 bits",
                                         "800 x 600 32 bits",   "800 x 600 16 bits",  "640 x 480 32 bits"};

// A record whose every field differs from what Restore Defaults gives.
Settings unusualSettings()
{
    Settings s;
    s.showClock = false;
    s.timeFormat = true;
    s.english = true;
    s.random = true;
    s.enableMusic = false;
    s.enableSFX = false;
    s.useDesktop = false;
    s.showFlame = true;
    s.defGamma = false;
    // 800 x 600 x 16 is LISTED entry 4, so opening with useDesktop off selects it.
    s.width = 800;
    s.height = 600;
    s.depth = 16;
    // Volume 30 shows as "Volume (30%)", and gamma 80 shows as "Brightness (130%)" because the
    // label adds 50 to the gamma value.
    s.volume = 30;
    s.gamma = 80;
    s.detail = 7;
    s.showFPS = true;
    s.vSync = true;
    s.mouseExit = true;
    return s;
}

// Reads back every value the dialog saves, under the key it writes to. Only names whose query
// returns Ok enter the map, so comparing with a full expected map also checks that no value is
// missing.
std::map<std::string, uint32_t> storedValues()
{
    platform::RegistryKey key;
    key.open("Software\\Brimholt\\Quillmark");
    std::map<std::string, uint32_t> values;
    for (const char* name : {"ShowClock", "TimeFormat", "English", "Random", "EnableMusic", "EnableSFX",
                             "UseDesktop", "ShowFlame", "DefGamma", "Width", "Height", "Depth", "Volume",
                             "Gamma", "Detail", "ShowFPS", "VSync", "MouseExit"}) {
        // Each value is a 4-byte number; size starts at 4 to give the query that buffer length.
        uint32_t value = 0, size = 4;
        platform::RegistryType type;
        if (key.query(name, &value, &size, &type) == platform::RegistryResult::Ok) values[name] = value;
    }
    key.close();
    return values;
}

class ConfigDialogTest : public ::testing::Test {
protected:
    // The dialog is given record, and the tests read record after clicks to see the changes the
    // dialog made, so record must outlive dialog.
    void open(const Settings& start)
    {
        record = start;
        dialog = std::make_unique<ConfigDialog>(record, displayModes());
        board.open(*dialog);
    }
    const ControlBoard::Control& control(int id) const { return board.control(id); }
    std::string selectedMode() const
    {
        // Gives the text of the list's selected entry; tests that expect no selection check
        // selectedListEntry for -1 instead.
        return board.listEntryText(IDC_MODE_LIST, board.selectedListEntry(IDC_MODE_LIST));
    }

    // Gives the tests their own settings-file location, which the save and cancel tests inspect
    // through settingsFile().
    test::ConfigHome home;
    Settings record;
    std::unique_ptr<ConfigDialog> dialog;
    ControlBoard board{configurationDialog()};
};

TEST(ModeList, KeepsUsableModesOnceEachInTheSystemsOrder)
{
    // Mode filtering works on the listed modes alone; the desktop mode does not need to be among
    // them.
    EXPECT_EQ(modeListEntries(displayModes().listed), LISTED);

    struct Case {
        const char* what;
        std::vector<DisplayMode> modes;
        std::vector<std::string> entries;
    };
    // Only a repeat of the mode just kept is dropped, even when a too-small mode lies between the
    // two. A repeat with another kept mode in between stays.
    const Case cases[] = {
        {"a repeat after a dropped mode is still a repeat",
         {{800, 600, 16}, {320, 200, 16}, {800, 600, 16}}, {"800 x 600 16 bits"}},
        {"the same mode apart from another one appears twice",
         {{800, 600, 16}, {640, 480, 16}, {800, 600, 16}},
         {"800 x 600 16 bits", "640 x 480 16 bits", "800 x 600 16 bits"}},
        {"the minimum itself is kept", {{640, 480, 16}}, {"640 x 480 16 bits"}},
        {"too narrow, too low or too few bits", {{639, 480, 32}, {640, 479, 32}, {640, 480, 15}}, {}},
        {"nothing listed", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(modeListEntries(c.modes), c.entries) << c.what;
}

// Music and SFX off disable the volume bar and its label. The clock off disables both 12- and
// 24-hour buttons while keeping the 12-hour one ticked from timeFormat = true. The bars open at
// range 1..100 for volume and 0..100 for brightness.
TEST_F(ConfigDialogTest, OpensWithTheDesktopModeWhenUseDesktopIsOn)
{
    Settings start = unusualSettings();
    start.useDesktop = true;
    open(start);
    EXPECT_EQ(control(IDC_MODE_LIST).entries, LISTED);
    EXPECT_EQ(selectedMode(), "1024 x 768 32 bits");
    EXPECT_FALSE(control(IDC_MODE_LIST).enabled);
    EXPECT_TRUE(control(IDC_USE_DESKTOP).ticked);
    EXPECT_TRUE(control(IDC_SHOW_FPS).ticked);
    EXPECT_TRUE(control(IDC_VSYNC).ticked);
    EXPECT_TRUE(control(IDC_MOUSE_EXIT).ticked);
    EXPECT_FALSE(control(IDC_SHOW_TIME).ticked);
    EXPECT_FALSE(control(IDC_ENABLE_MUSIC).ticked);
    EXPECT_FALSE(control(IDC_ENABLE_SFX).ticked);
    EXPECT_FALSE(control(IDC_DEFAULT_GAMMA).ticked);
    EXPECT_TRUE(control(IDC_12_HOURS).ticked);
    EXPECT_FALSE(control(IDC_24_HOURS).ticked);
    EXPECT_FALSE(control(IDC_12_HOURS).enabled) << "the clock is off";
    EXPECT_FALSE(control(IDC_24_HOURS).enabled);
    EXPECT_EQ(control(IDC_VOLUME_LABEL).text, "Volume (30%)");
    EXPECT_EQ(control(IDC_VOLUME).minimum, 1);
    EXPECT_EQ(control(IDC_VOLUME).maximum, 100);
    EXPECT_EQ(control(IDC_VOLUME).position, 30);
    EXPECT_FALSE(control(IDC_VOLUME).enabled) << "music and sounds are off";
    EXPECT_FALSE(control(IDC_VOLUME_LABEL).enabled);
    EXPECT_EQ(control(IDC_BRIGHTNESS_LABEL).text, "Brightness (130%)");
    EXPECT_EQ(control(IDC_BRIGHTNESS).minimum, 0);
    EXPECT_EQ(control(IDC_BRIGHTNESS).maximum, 100);
    EXPECT_EQ(control(IDC_BRIGHTNESS).position, 80);
    EXPECT_TRUE(control(IDC_BRIGHTNESS).enabled);
    EXPECT_EQ(control(IDC_PRODUCTS_TEXT).text, "Visit our website for more great 3D screensavers");
}

// A stored mode that matches an entry is selected. 1152 x 864 matches none, so nothing is
// selected, yet the list stays enabled because useDesktop is off.
TEST_F(ConfigDialogTest, OpensWithTheStoredModeOrNoneWhenItIsNotListed)
{
    open(unusualSettings());
    EXPECT_EQ(selectedMode(), "800 x 600 16 bits");
    EXPECT_TRUE(control(IDC_MODE_LIST).enabled);

    ControlBoard other(configurationDialog());
    Settings start = unusualSettings();
    start.width = 1152;
    start.height = 864;
    ConfigDialog unlisted(start, displayModes());
    other.open(unlisted);
    EXPECT_EQ(other.selectedListEntry(IDC_MODE_LIST), -1);
    EXPECT_TRUE(other.control(IDC_MODE_LIST).enabled);
}

TEST_F(ConfigDialogTest, UseDesktopSettingsTogglesTheList)
{
    Settings start = unusualSettings();
    start.useDesktop = true;
    open(start);
    board.click(IDC_USE_DESKTOP);
    EXPECT_FALSE(record.useDesktop);
    EXPECT_FALSE(control(IDC_USE_DESKTOP).ticked);
    EXPECT_TRUE(control(IDC_MODE_LIST).enabled);
    EXPECT_EQ(selectedMode(), "1024 x 768 32 bits") << "switching off keeps the selection";

    // Entry 4 is "800 x 600 16 bits". Turning the desktop switch back on must replace that pick
    // with the desktop mode.
    board.pick(IDC_MODE_LIST, 4);
    board.click(IDC_USE_DESKTOP);
    EXPECT_TRUE(record.useDesktop);
    EXPECT_TRUE(control(IDC_USE_DESKTOP).ticked);
    EXPECT_FALSE(control(IDC_MODE_LIST).enabled);
    EXPECT_EQ(selectedMode(), "1024 x 768 32 bits") << "switching on selects the desktop's mode";
}

// Ticking or unticking "default gamma" both put gamma back to 50, shown as 100%, and the bar is
// disabled only while the box is ticked.
TEST_F(ConfigDialogTest, UseDefaultGammaResetsTheBrightnessEitherWay)
{
    open(unusualSettings());
    board.click(IDC_DEFAULT_GAMMA);
    EXPECT_TRUE(record.defGamma);
    EXPECT_TRUE(control(IDC_DEFAULT_GAMMA).ticked);
    EXPECT_EQ(record.gamma, 50u);
    EXPECT_EQ(control(IDC_BRIGHTNESS).position, 50);
    EXPECT_EQ(control(IDC_BRIGHTNESS_LABEL).text, "Brightness (100%)");
    EXPECT_FALSE(control(IDC_BRIGHTNESS).enabled);
    EXPECT_FALSE(control(IDC_BRIGHTNESS_LABEL).enabled);

    // A drag on the disabled bar sets gamma to 90, so the reset to 50 on unticking is visible.
    board.moveTrack(IDC_BRIGHTNESS, 90, TrackNotification::ThumbTrack);   // as if it could be dragged
    board.click(IDC_DEFAULT_GAMMA);
    EXPECT_FALSE(record.defGamma);
    EXPECT_EQ(record.gamma, 50u);
    EXPECT_EQ(control(IDC_BRIGHTNESS).position, 50);
    EXPECT_EQ(control(IDC_BRIGHTNESS_LABEL).text, "Brightness (100%)");
    EXPECT_TRUE(control(IDC_BRIGHTNESS).enabled);
    EXPECT_TRUE(control(IDC_BRIGHTNESS_LABEL).enabled);
}

TEST_F(ConfigDialogTest, OnlyDragsAndPageStepsChangeTheSettings)
{
    struct Case {
        TrackNotification notification;
        bool changes;
    };
    // Only ThumbTrack, PageUp and PageDown are taken. Each of them stores both bar positions and
    // sets detail to 0; every other notification leaves all three fields as they were.
    const Case cases[] = {
        {TrackNotification::ThumbTrack, true},   {TrackNotification::PageUp, true},
        {TrackNotification::PageDown, true},     {TrackNotification::LineUp, false},
        {TrackNotification::LineDown, false},    {TrackNotification::Top, false},
        {TrackNotification::Bottom, false},      {TrackNotification::ThumbPosition, false},
        {TrackNotification::EndTrack, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh dialog on its own Settings, so no notification's effect carries
        // into the next case.
        ControlBoard fresh(configurationDialog());
        Settings s = unusualSettings();
        // Music on keeps the volume bar enabled, so its notifications are not blocked by a
        // disabled control.
        s.enableMusic = true;
        ConfigDialog procedure(s, displayModes());
        fresh.open(procedure);
        fresh.moveTrack(IDC_VOLUME, 64, c.notification);
        fresh.moveTrack(IDC_BRIGHTNESS, 10, c.notification);
        SCOPED_TRACE(int(c.notification));
        EXPECT_EQ(s.volume, c.changes ? 64u : 30u);
        EXPECT_EQ(s.gamma, c.changes ? 10u : 80u);
        EXPECT_EQ(s.detail, c.changes ? 0u : 7u);
        EXPECT_EQ(fresh.control(IDC_VOLUME_LABEL).text, c.changes ? "Volume (64%)" : "Volume (30%)");
        // Brightness 10 plus 50 gives the 60% label.
        EXPECT_EQ(fresh.control(IDC_BRIGHTNESS_LABEL).text, c.changes ? "Brightness (60%)" : "Brightness (130%)");
    }
}

TEST_F(ConfigDialogTest, BrightnessLabelAtBothEnds)
{
    open(unusualSettings());
    // The bar ends: 0 gives 50%, and 100 gives 150%.
    board.moveTrack(IDC_BRIGHTNESS, 0, TrackNotification::ThumbTrack);
    EXPECT_EQ(record.gamma, 0u);
    EXPECT_EQ(control(IDC_BRIGHTNESS_LABEL).text, "Brightness (50%)");
    board.moveTrack(IDC_BRIGHTNESS, 100, TrackNotification::PageDown);
    EXPECT_EQ(record.gamma, 100u);
    EXPECT_EQ(control(IDC_BRIGHTNESS_LABEL).text, "Brightness (150%)");
    // The brightness notification made the volume bar be read as well, and its position 30 came
    // back unchanged.
    EXPECT_EQ(record.volume, 30u) << "the volume bar was read too and kept its place";
}

TEST_F(ConfigDialogTest, SwitchesEnableTheirDependentControls)
{
    open(unusualSettings());
    // The volume bar is enabled whenever music or sound effects are on, and disabled only when
    // both are off.
    board.click(IDC_ENABLE_SFX);
    EXPECT_TRUE(record.enableSFX);
    EXPECT_TRUE(control(IDC_VOLUME).enabled);
    board.click(IDC_ENABLE_MUSIC);
    board.click(IDC_ENABLE_SFX);
    EXPECT_TRUE(control(IDC_VOLUME).enabled) << "music alone keeps the volume";
    board.click(IDC_ENABLE_MUSIC);
    EXPECT_FALSE(record.enableMusic);
    EXPECT_FALSE(control(IDC_VOLUME).enabled);
    EXPECT_FALSE(control(IDC_VOLUME_LABEL).enabled);

    board.click(IDC_SHOW_TIME);
    EXPECT_TRUE(record.showClock);
    EXPECT_TRUE(control(IDC_12_HOURS).enabled);
    EXPECT_TRUE(control(IDC_24_HOURS).enabled);

    // These three boxes start ticked in unusualSettings, so one click each clears both the record
    // field and the tick.
    board.click(IDC_SHOW_FPS);
    board.click(IDC_VSYNC);
    board.click(IDC_MOUSE_EXIT);
    EXPECT_FALSE(record.showFPS || record.vSync || record.mouseExit);
    EXPECT_FALSE(control(IDC_SHOW_FPS).ticked || control(IDC_VSYNC).ticked || control(IDC_MOUSE_EXIT).ticked);
}

TEST_F(ConfigDialogTest, RestoreDefaultsThenOkWritesTheDefaults)
{
    open(unusualSettings());
    // Restore Defaults selects the desktop mode and disables the list, sets volume 100 and gamma
    // 50, and ticks the desktop, music, clock and default-gamma boxes while unticking the rest.
    board.click(IDC_RESTORE_DEFAULTS);
    EXPECT_EQ(selectedMode(), "1024 x 768 32 bits");
    EXPECT_FALSE(control(IDC_MODE_LIST).enabled);
    EXPECT_EQ(control(IDC_VOLUME_LABEL).text, "Volume (100%)");
    EXPECT_EQ(control(IDC_BRIGHTNESS_LABEL).text, "Brightness (100%)");
    EXPECT_EQ(control(IDC_VOLUME).position, 100);
    EXPECT_EQ(control(IDC_BRIGHTNESS).position, 50);
    EXPECT_TRUE(control(IDC_VOLUME).enabled);
    EXPECT_TRUE(control(IDC_VOLUME_LABEL).enabled);
    EXPECT_FALSE(control(IDC_BRIGHTNESS).enabled);
    EXPECT_FALSE(control(IDC_BRIGHTNESS_LABEL).enabled);
    EXPECT_TRUE(control(IDC_12_HOURS).enabled);
    for (int id : {IDC_USE_DESKTOP, IDC_ENABLE_MUSIC, IDC_SHOW_TIME, IDC_DEFAULT_GAMMA})
        EXPECT_TRUE(control(id).ticked) << id;
    for (int id : {IDC_SHOW_FPS, IDC_VSYNC, IDC_MOUSE_EXIT, IDC_ENABLE_SFX}) EXPECT_FALSE(control(id).ticked) << id;
    EXPECT_TRUE(record.english) << "Restore Defaults leaves it; OK writes it as 0";

    board.click(IDOK);
    EXPECT_TRUE(board.ended());
    EXPECT_EQ(board.result(), IDOK);
    // The dialog left EnableSFX, TimeFormat, ShowFlame and Detail as they were in unusualSettings,
    // and Random ended as 0.
    const std::map<std::string, uint32_t> expected = {
        {"UseDesktop", 1}, {"EnableMusic", 1}, {"Volume", 100}, {"Gamma", 50}, {"ShowClock", 1},
        {"ShowFPS", 0}, {"VSync", 0}, {"MouseExit", 0}, {"Random", 0}, {"DefGamma", 1},
        {"Width", 1024}, {"Height", 768}, {"Depth", 32},
        // untouched by Restore Defaults
        {"EnableSFX", 0}, {"TimeFormat", 1}, {"ShowFlame", 1}, {"Detail", 7},
        // OK always writes it as 0
        {"English", 0}};
    EXPECT_EQ(storedValues(), expected);
}

TEST_F(ConfigDialogTest, OkWritesThePickedModeAndClockFormat)
{
    open(unusualSettings());
    // Entry 0 is 1280 x 1024 x 32. The clock must be switched on first, because the 24-hour button
    // is disabled while it is off.
    board.pick(IDC_MODE_LIST, 0);
    board.click(IDC_SHOW_TIME);
    board.click(IDC_24_HOURS);
    board.click(IDOK);
    std::map<std::string, uint32_t> values = storedValues();
    EXPECT_EQ(values["Width"], 1280u);
    EXPECT_EQ(values["Height"], 1024u);
    EXPECT_EQ(values["Depth"], 32u);
    // TimeFormat 1 means 12 hours, so picking 24 hours stores 0.
    EXPECT_EQ(values["TimeFormat"], 0u);
    EXPECT_EQ(values["ShowClock"], 1u);
}

TEST_F(ConfigDialogTest, OkWithNoSelectionKeepsTheMode)
{
    Settings start = unusualSettings();
    start.width = 1152;
    start.height = 864;
    start.depth = 24;
    open(start);
    ASSERT_EQ(board.selectedListEntry(IDC_MODE_LIST), -1);
    board.click(IDOK);
    std::map<std::string, uint32_t> values = storedValues();
    EXPECT_EQ(values["Width"], 1152u);
    EXPECT_EQ(values["Height"], 864u);
    EXPECT_EQ(values["Depth"], 24u);
}

TEST_F(ConfigDialogTest, CancelWritesNothing)
{
    open(unusualSettings());
    // Changes made by Restore Defaults are dropped when Cancel is clicked, and no settings file is
    // created.
    board.click(IDC_RESTORE_DEFAULTS);
    board.click(IDCANCEL);
    EXPECT_TRUE(board.ended());
    EXPECT_EQ(board.result(), IDCANCEL);
    EXPECT_FALSE(std::filesystem::exists(home.settingsFile()));
}

TEST_F(ConfigDialogTest, AFailedSaveSaysSoOnceAndKeepsTheOldFile)
{
    // A file too large to be a settings file is never overwritten.
    std::string old = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Brimholt\\Quillmark]\n"
                      "\"Volume\"=dword:00000021\n" + std::string(1100000, ';') + "\n";
    test::writeText(home.settingsFile(), old);
    test::MessageRecorder messages;
    open(unusualSettings());
    board.click(IDOK);
    // The failure is reported in exactly one message box, the dialog still closes, and the old
    // file keeps every byte.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, SAVE_FAILED_TEXT);
    EXPECT_TRUE(board.ended());
    EXPECT_EQ(test::readText(home.settingsFile()), old);
}

// "Visit..." hands the address to xdg-open from the PATH; without one, a message box says so.
TEST_F(ConfigDialogTest, VisitOpensThePageOrSaysWhyItCannot)
{
    // PATH is pointed at this folder alone, so the only xdg-open that can be found is the one
    // written here.
    test::TempFolder bin("qm-visit-bin");
    const std::string received = bin.file("address");
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    struct Case {
        const char* name;
        std::string opener;   // the xdg-open script in the PATH folder, or none
        const char* boxSays;  // nullptr: no box
    };
    const Case cases[] = {
        {"an opener on the PATH", "#!/bin/sh\nprintf '%s' \"$1\" > '" + received + "'\n", nullptr},
        {"no opener at all", "", "xdg-open was not found"},
        {"an opener that cannot run", "not a program", "xdg-open: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(bin.file("xdg-open"));
        std::filesystem::remove(received);
        if (!c.opener.empty()) {
            test::writeText(bin.file("xdg-open"), c.opener);
            // The script gets owner read, write and execute. The non-program text gets read only,
            // so running it fails with a permission error.
            if (c.opener[0] == '#')
                std::filesystem::permissions(bin.file("xdg-open"), std::filesystem::perms::owner_all);
            else
                std::filesystem::permissions(bin.file("xdg-open"), std::filesystem::perms::owner_read);
        }
        setenv("PATH", bin.path().c_str(), 1);
        test::MessageRecorder messages;
        open(unusualSettings());
        board.click(IDC_VISIT);
        // PATH is restored right after the click, before any assertion, so a failing check cannot
        // leave the process with the test PATH.
        setenv("PATH", savedPath.c_str(), 1);
        EXPECT_FALSE(board.ended());
        if (!c.boxSays) {
            EXPECT_TRUE(messages.shown().empty());
            // The opener runs on its own: the loop waits up to 100 × 20 ms = 2 s for its file to
            // appear, then 50 ms more so the write can finish.
            for (int i = 0; i < 100 && !std::filesystem::exists(received); ++i) usleep(20000);
            usleep(50000);
            EXPECT_EQ(test::readText(received), MAKER_WEB_SITE);
            continue;
        }
        ASSERT_EQ(messages.shown().size(), 1u) << "one box says why nothing opened";
        // Both the reason and the address must be in the message, so the user can open the page by
        // hand.
        EXPECT_NE(messages.shown()[0].text.find(c.boxSays), std::string::npos) << messages.shown()[0].text;
        EXPECT_NE(messages.shown()[0].text.find(MAKER_WEB_SITE), std::string::npos) << "the address to visit by hand";
    }
}

TEST_F(ConfigDialogTest, AboutRunsTheAboutBoxOwnedByTheDialog)
{
    open(unusualSettings());
    board.click(IDC_ABOUT);
    // The About box opens as a dialog owned by the configuration dialog, which stays open.
    EXPECT_EQ(board.ownedDialogs(), 1);
    EXPECT_FALSE(board.ended());

    // The About box closes on either OK or Cancel, and reports whichever was pressed as its
    // result.
    for (int id : {IDOK, IDCANCEL}) {
        ControlBoard box(aboutBox());
        AboutBox about;
        box.open(about);
        box.press(id);
        EXPECT_TRUE(box.ended());
        EXPECT_EQ(box.result(), id);
    }
}

TEST(DialogTables, MirrorTheResources)
{
    const platform::DialogTemplate& config = configurationDialog();
    EXPECT_STREQ(config.caption, "Quillmark Configuration");
    EXPECT_EQ(config.width, 406);
    // The bottom row of buttons right under the "Products" group: no band without controls.
    int productsBottom = 0, buttonsTop = config.height;
    for (int i = 0; i < config.controlCount; ++i) {
        const platform::ControlTemplate& c = config.controls[i];
        if (c.id == IDOK || c.id == IDCANCEL || c.id == IDC_RESTORE_DEFAULTS) buttonsTop = std::min(buttonsTop, c.y);
        else productsBottom = std::max(productsBottom, c.y + c.height);
    }
    EXPECT_LE(buttonsTop - productsBottom, 8) << "dialog units between the Products group and the buttons";
    EXPECT_LE(config.height - (buttonsTop + 14), 8) << "dialog units below the buttons";
    EXPECT_EQ(config.controlCount, 27);
    ASSERT_NE(config.icon, nullptr);
    bool picture = false;
    for (int i = 0; i < config.controlCount; ++i) {
        const platform::ControlTemplate& c = config.controls[i];
        if (c.kind != platform::ControlKind::Picture) continue;
        picture = true;
        ASSERT_NE(c.picture, nullptr);
        EXPECT_EQ(c.picture->width, 280);
        EXPECT_EQ(c.picture->height, 140);
    }
    EXPECT_TRUE(picture);
    const platform::DialogTemplate& about = aboutBox();
    EXPECT_STREQ(about.caption, "About");
    EXPECT_EQ(about.width, 151);
    EXPECT_EQ(about.height, 101);
    ASSERT_EQ(about.controlCount, 3);
    // rfind with start position 0 matches only at the beginning, so this checks a prefix; the name
    // is the one the configuration caption also starts with.
    EXPECT_EQ(std::string(about.controls[1].text).rfind("Quillmark", 0), 0u) << "starts with the product name";
    // What the default artwork holds: one circuit whose four corridors are its lanes.
    const std::string credits = about.controls[1].text;
    EXPECT_NE(credits.find("one circuit"), std::string::npos) << credits;
    EXPECT_NE(credits.find("four lanes"), std::string::npos) << credits;
    // Finding no "circuits" rules out the plural anywhere in the credits.
    EXPECT_EQ(credits.find("circuits"), std::string::npos) << credits;
}

} // namespace
} // namespace qm
