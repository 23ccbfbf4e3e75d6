// The settings in the real registry of the current user (under Wine: the prefix's HKCU): what a
// first run reads, exactly which values saving writes, and values of another kind or size (a value
// is read by its size alone; its type is not looked at).
#include "host/settings.h"
#include "platform/display.h"
#include "platform/process.h"
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace qm {
namespace {

// The same key the saver uses; each test starts and ends with it deleted.
constexpr const char* KEY = "Software\\Brimholt\\Quillmark";

// Starts and ends every test without the key.
class SettingsRegistry : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, KEY); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, KEY); }

    // Resets and loads the shared settings, then returns a copy, so a later load cannot change
    // what the test checks.
    static Settings loaded()
    {
        resetSettings();
        settings().load();
        return settings();
    }

    // Writes raw bytes with any type and size, so tests can store values of the wrong kind or
    // size; an ASSERT failing here ends only this helper.
    static void put(const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void putDWord(const char* name, DWORD value) { put(name, REG_DWORD, &value, 4); }
    static void putString(const char* name, const std::string& value)
    {
        // The size includes the terminating null.
        put(name, REG_SZ, value.c_str(), DWORD(value.size() + 1));
    }

    struct Value {
        std::string name;
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    // Every value under the key, in the registry's order.
    static std::vector<Value> values()
    {
        std::vector<Value> all;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return all;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD nameSize = sizeof name;
            BYTE data[1024];
            DWORD dataSize = sizeof data;
            DWORD type = 0;
            if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
            all.push_back({name, type, std::vector<BYTE>(data, data + dataSize)});
        }
        RegCloseKey(key);
        return all;
    }
    static bool keyExists()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
};

// With no key, every field must have its default, and the mode fields are those of display 0.
TEST_F(SettingsRegistry, FirstRunReadsDefaultsAndWritesNothing)
{
    Settings s = loaded();
    EXPECT_TRUE(s.showClock);
    EXPECT_TRUE(s.enableMusic);
    EXPECT_TRUE(s.enableSFX);
    EXPECT_TRUE(s.useDesktop);
    EXPECT_TRUE(s.defGamma);
    EXPECT_EQ(s.volume, 100u);
    EXPECT_EQ(s.gamma, 50u);
    EXPECT_FALSE(s.mouseExit);
    // "Path" falls back to the program's own folder.
    EXPECT_EQ(std::string(s.path), platform::executableFolder());
    EXPECT_FALSE(std::string(s.path).empty());
    platform::DisplayMode desktop;
    ASSERT_TRUE(platform::currentDisplayMode(0, desktop));
    EXPECT_EQ(s.width, desktop.width);
    EXPECT_EQ(s.height, desktop.height);
    EXPECT_EQ(s.depth, desktop.bitsPerPixel);
    // Loading must not create the key, even with every value missing.
    EXPECT_FALSE(keyExists()) << "loading writes nothing";
}

TEST_F(SettingsRegistry, SavingWritesEighteenDWordsAndLeavesPathAlone)
{
    // Path is stored before loading, to show that saving leaves it as it was.
    putString("Path", "C:\\Program Files\\Quillmark");
    resetSettings();
    settings().load();
    Settings& s = settings();
    s.showClock = false;
    s.timeFormat = true;
    s.random = true;
    s.width = 800;
    s.height = 600;
    s.depth = 16;
    s.volume = 37;
    s.defGamma = false;
    s.gamma = 73;
    s.showFPS = true;
    s.vSync = true;
    s.mouseExit = true;
    ASSERT_TRUE(s.save());

    const std::vector<std::pair<std::string, DWORD>> expected = {
        {"ShowClock", 0}, {"TimeFormat", 1}, {"English", 0}, {"Random", 1}, {"EnableMusic", 1},
        {"EnableSFX", 1}, {"UseDesktop", 1}, {"ShowFlame", 0}, {"DefGamma", 0}, {"Width", 800},
        {"Height", 600}, {"Depth", 16}, {"Volume", 37}, {"Gamma", 73}, {"Detail", 0},
        {"VSync", 1}, {"MouseExit", 1}, {"ShowFPS", 1}};
    const std::vector<Value> stored = values();
    // The 18 numbers plus the untouched Path.
    ASSERT_EQ(stored.size(), expected.size() + 1);
    for (const auto& [name, number] : expected) {
        bool found = false;
        for (const Value& v : stored) {
            if (v.name != name) continue;
            found = true;
            EXPECT_EQ(v.type, DWORD(REG_DWORD)) << name;
            // Stops before memcpy reads 4 bytes from shorter data.
            ASSERT_EQ(v.data.size(), 4u) << name;
            DWORD got = 0;
            std::memcpy(&got, v.data.data(), 4);
            EXPECT_EQ(got, number) << name;
        }
        EXPECT_TRUE(found) << name;
    }
    for (const Value& v : stored)
        if (v.name == "Path") {
            EXPECT_EQ(v.type, DWORD(REG_SZ));
            EXPECT_STREQ(reinterpret_cast<const char*>(v.data.data()), "C:\\Program Files\\Quillmark");
        }

    // Loading again must give back what was saved.
    Settings again = loaded();
    EXPECT_EQ(again.width, 800u);
    EXPECT_EQ(again.volume, 37u);
    EXPECT_EQ(again.gamma, 73u);
    EXPECT_TRUE(again.mouseExit);
    EXPECT_STREQ(again.path, "C:\\Program Files\\Quillmark");
}

// Only a value's size decides: "1280" takes 5 bytes and Volume 2, so both fall back to defaults,
// while 4 bytes of REG_BINARY zeros read as ShowClock false. Detail's 3 bytes leave it 0, and
// Path's 4-byte number leaves the program's folder.
TEST_F(SettingsRegistry, ValuesOfTheWrongKindOrSizeCountAsMissing)
{
    putString("Width", "1280");                 // a string where a number belongs
    const uint8_t two[2] = {1, 0};
    put("Volume", REG_BINARY, two, 2);           // neither kind nor size
    put("ShowClock", REG_BINARY, "\0\0\0\0", 4); // 4 bytes of another kind are read all the same
    put("Detail", REG_SZ, "12", 3);              // a string of 3 bytes
    putDWord("Path", 7);                         // a number where the folder belongs
    putDWord("Height", 480);
    putDWord("DefGamma", 0);
    putDWord("Gamma", 12);
    Settings s = loaded();
    platform::DisplayMode desktop;
    ASSERT_TRUE(platform::currentDisplayMode(0, desktop));
    EXPECT_EQ(s.width, desktop.width);
    EXPECT_EQ(s.height, 480u);
    EXPECT_EQ(s.volume, 100u);
    EXPECT_FALSE(s.showClock);
    EXPECT_EQ(s.detail, 0u);
    EXPECT_EQ(std::string(s.path), platform::executableFolder());
    EXPECT_EQ(s.gamma, 12u);
}

TEST_F(SettingsRegistry, PathTooLongForItsBufferCountsAsMissing)
{
    // "C:\" plus 300 letters and the null is 304 bytes, more than the path buffer holds; the
    // shorter path read next shows that a value that fits is taken.
    putString("Path", "C:\\" + std::string(300, 'q'));
    EXPECT_EQ(std::string(loaded().path), platform::executableFolder());
    putString("Path", "D:\\Games\\Quillmark");
    EXPECT_STREQ(loaded().path, "D:\\Games\\Quillmark");
}

} // namespace
} // namespace qm
