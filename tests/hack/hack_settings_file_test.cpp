// XScreenSaver's settings file for the hack (packaging/quillmark.xml) against the hack's own
// option parser: every switch a control can write is accepted, each control writes a switch in
// every state (so what xscreensaver-settings shows is what runs), and together the controls set
// every hack option both ways.
#include "host/hack_options.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace qm {
namespace {

// One control read from the XML; options is filled only for a select.
struct Element {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::vector<Element> options;   // <option>s of a <select>
};

std::map<std::string, std::string> attributesOf(const std::string& text)
{
    std::map<std::string, std::string> attributes;
    // Matches name="value" pairs; when a name appears twice, the later value replaces the earlier
    // one in the map.
    static const std::regex attribute(R"re(([A-Za-z_-]+)\s*=\s*"([^"]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute); it != std::sregex_iterator(); ++it)
        attributes[(*it)[1]] = (*it)[2];
    return attributes;
}

// The controls of the file in order: command, boolean, number and select with its options.
std::vector<Element> readControls(const std::string& xml)
{
    // Comments are removed first so that controls commented out are not read; the lazy match ends
    // each comment at its first "-->".
    std::string text = std::regex_replace(xml, std::regex("<!--[\\s\\S]*?-->"), "");
    std::vector<Element> controls;
    // Closing tags other than </select> are not matched, and </select> is only skipped, so an
    // option attaches to the last control read; the test fails when that is not a select.
    static const std::regex tag(R"re(<(command|boolean|number|select|option|/select)\b([^>]*)>)re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        if (name == "/select") continue;
        Element e{name, attributesOf((*it)[2]), {}};
        if (name == "option") {
            if (controls.empty() || controls.back().tag != "select") ADD_FAILURE() << "an option outside a select";
            else controls.back().options.push_back(e);
        } else {
            controls.push_back(e);
        }
    }
    return controls;
}

// Splits on whitespace, so a quoted argument containing spaces becomes several words.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// argv holds pointers into args, which stay valid for the whole call.
HackCommand parseWords(const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"quillmark"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseHackCommand(int(argv.size()), argv.data(), nullptr);
}

HackCommand parseLine(const std::string& line)
{
    return parseWords(words(line));
}

std::string settingsFileText()
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/packaging/quillmark.xml");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces only the first '%', e.g. "-volume %" with 37 gives "-volume 37"; a format without '%'
// is returned unchanged.
std::string withValue(const std::string& format, int value)
{
    std::string out = format;
    size_t at = out.find('%');
    if (at != std::string::npos) out.replace(at, 1, std::to_string(value));
    return out;
}

// Compares the six option fields in one tuple comparison.
bool sameOptions(const HackOptions& a, const HackOptions& b)
{
    return std::tie(a.showFPS, a.showClock, a.twelveHourClock, a.enableMusic, a.enableSFX, a.volume) ==
           std::tie(b.showFPS, b.showClock, b.twelveHourClock, b.enableMusic, b.enableSFX, b.volume);
}

// The settings an option line leaves when laid over the given file settings.
Settings applied(const HackCommand& command, Settings base)
{
    // base is taken by value, so the caller's Settings are not changed.
    applyHackOptions(command.options, base);
    return base;
}

class HackSettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string xml = settingsFileText();
        ASSERT_FALSE(xml.empty()) << "packaging/quillmark.xml not found (QM_SOURCE_DIR)";
        controls = readControls(xml);
        ASSERT_FALSE(controls.empty());
        // Joins the arg of every command control in file order, each after a space; at() throws
        // when one has no arg, which fails the set-up.
        for (const Element& c : controls)
            if (c.tag == "command") commandLine += " " + c.attributes.at("arg");
    }
    std::vector<Element> controls;
    std::string commandLine;   // what the <command>s always write
};

TEST_F(HackSettingsFile, EverySwitchAControlCanWriteIsAccepted)
{
    // The fixed part alone must already parse as a run.
    ASSERT_EQ(parseLine(commandLine).kind, HackCommandKind::Run) << commandLine;
    int checked = 0;
    for (const Element& c : controls) {
        std::vector<std::string> written;
        if (c.tag == "boolean") {
            for (const char* key : {"arg-set", "arg-unset"})
                if (c.attributes.count(key)) written.push_back(c.attributes.at(key));
        } else if (c.tag == "select") {
            for (const Element& o : c.options)
                if (o.attributes.count("arg-set")) written.push_back(o.attributes.at("arg-set"));
        } else if (c.tag == "number") {
            // Every integer in [low, high] is tried, e.g. a 0 to 100 slider gives 101 lines.
            const int low = std::atoi(c.attributes.at("low").c_str());
            const int high = std::atoi(c.attributes.at("high").c_str());
            ASSERT_LE(low, high);
            for (int v = low; v <= high; ++v) written.push_back(withValue(c.attributes.at("arg"), v));
        }
        for (const std::string& w : written) {
            const HackCommand command = parseLine(commandLine + " " + w);
            EXPECT_EQ(command.kind, HackCommandKind::Run) << w << ": " << command.problem;
            // XScreenSaver 6 starts hacks with the switches written with two dashes ("--root").
            std::vector<std::string> doubled = words(commandLine + " " + w);
            // Turns "-volume" into "--volume"; value words are unchanged unless they start with
            // '-'. Words from >> are never empty, so word[0] exists.
            for (std::string& word : doubled)
                if (word[0] == '-') word = "-" + word;
            const HackCommand twoDashes = parseWords(doubled);
            EXPECT_EQ(twoDashes.kind, HackCommandKind::Run) << "-" << w << ": " << twoDashes.problem;
            EXPECT_TRUE(sameOptions(twoDashes.options, command.options)) << w;
            ++checked;
        }
    }
    // A 0 to 100 slider alone gives 101 lines, so a count of 100 or less means the controls or
    // their ranges were not read.
    EXPECT_GT(checked, 100);
}

TEST_F(HackSettingsFile, EveryControlWritesASwitchInEveryState)
{
    for (const Element& c : controls) {
        SCOPED_TRACE(c.tag + " " + (c.attributes.count("id") ? c.attributes.at("id") : ""));
        if (c.tag == "boolean") {
            ASSERT_TRUE(c.attributes.count("arg-set") && c.attributes.count("arg-unset"))
                << "an unticked or ticked box that writes nothing leaves the setting to the settings file";
            // Both states are applied to default Settings; only the four boolean fields are
            // compared, so twelveHourClock and volume do not count here.
            const Settings ticked = applied(parseLine(commandLine + " " + c.attributes.at("arg-set")), Settings{});
            const Settings unticked = applied(parseLine(commandLine + " " + c.attributes.at("arg-unset")), Settings{});
            EXPECT_NE(std::make_tuple(ticked.showClock, ticked.showFPS, ticked.enableMusic, ticked.enableSFX),
                      std::make_tuple(unticked.showClock, unticked.showFPS, unticked.enableMusic, unticked.enableSFX))
                << "the two states run differently";
        } else if (c.tag == "select") {
            // A select needs at least two choices to be a choice at all.
            ASSERT_GE(c.options.size(), 2u);
            for (const Element& o : c.options)
                EXPECT_TRUE(o.attributes.count("arg-set")) << "every choice is written, the first one too";
        } else if (c.tag == "number") {
            // The slider leaves its default out of the command line: a <command> before it says
            // the same value, so that the default runs too, and a moved slider's switch wins.
            const std::string atDefault = withValue(c.attributes.at("arg"), std::atoi(c.attributes.at("default").c_str()));
            EXPECT_NE(commandLine.find(atDefault), std::string::npos) << atDefault << " is always written";
            // 37 is a value inside the slider's range; the check reads volume, so this branch
            // assumes the number control is the volume slider.
            const HackCommand moved = parseLine(commandLine + " " + withValue(c.attributes.at("arg"), 37));
            ASSERT_TRUE(moved.options.volume.has_value());
            EXPECT_EQ(*moved.options.volume, 37u) << "the slider's value after the fixed one counts";
        }
    }
}

TEST_F(HackSettingsFile, TheControlsSetEveryHackOptionBothWays)
{
    // Each option's values reached by any control, through the parser.
    std::map<std::string, std::set<int>> reached;
    // Records every option value a line sets; an ASSERT failing inside the lambda returns only
    // from the lambda, and the loop goes on.
    auto note = [&](const std::string& args) {
        const HackCommand command = parseLine(commandLine + " " + args);
        ASSERT_EQ(command.kind, HackCommandKind::Run) << args;
        const HackOptions& o = command.options;
        if (o.showClock) reached["clock"].insert(*o.showClock);
        if (o.twelveHourClock) reached["12h"].insert(*o.twelveHourClock);
        if (o.showFPS) reached["fps"].insert(*o.showFPS);
        if (o.enableMusic) reached["music"].insert(*o.enableMusic);
        if (o.enableSFX) reached["sounds"].insert(*o.enableSFX);
        if (o.volume) reached["volume"].insert(int(*o.volume));
    };
    for (const Element& c : controls) {
        if (c.tag == "boolean") {
            note(c.attributes.at("arg-set"));
            note(c.attributes.at("arg-unset"));
        } else if (c.tag == "select") {
            for (const Element& o : c.options) note(o.attributes.at("arg-set"));
        } else if (c.tag == "number") {
            // The low end, the middle and the high end of the slider.
            for (int v : {0, 50, 100}) note(withValue(c.attributes.at("arg"), v));
        }
    }
    // Each on/off option must be reached both as 0 and as 1.
    for (const char* option : {"clock", "12h", "fps", "music", "sounds"})
        EXPECT_EQ(reached[option], (std::set<int>{0, 1})) << option << " on and off";
    EXPECT_EQ(reached["volume"], (std::set<int>{0, 50, 100}));

    // A line as the manager writes it, every control in its first state: nothing left unset.
    std::string line = commandLine;
    // The first state: each box unticked and each select at its first choice. Number controls add
    // nothing, because the fixed command already writes the slider's default.
    for (const Element& c : controls) {
        if (c.tag == "boolean") line += " " + c.attributes.at("arg-unset");
        if (c.tag == "select") line += " " + c.options.front().attributes.at("arg-set");
    }
    const HackCommand all = parseLine(line);
    ASSERT_EQ(all.kind, HackCommandKind::Run) << line;
    // Every option must be set, so nothing falls back to the settings file.
    EXPECT_TRUE(all.options.showClock && all.options.twelveHourClock && all.options.showFPS &&
                all.options.enableMusic && all.options.enableSFX && all.options.volume)
        << line;
}

} // namespace
} // namespace qm
