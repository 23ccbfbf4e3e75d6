/*
 * Checks RegistryKey, which keeps one registry-style key in a text file under the user's config
 * folder. A key is opened, which reads the file if a regular file stands there; query reads values
 * back with their type and size; setDWord and setString change them; close writes the file back.
 * Reading is lenient: lines it cannot take are skipped by query, yet values of other kinds and
 * other keys' sections are kept on save. Whatever stood at the file path and could not be read is
 * reported by readProblem and is never overwritten.
 */
#include "platform/registry_store.h"
#include "tests/support/config_home.h"
#include "tests/support/test_files.h"
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace qm::platform {
namespace {

// The key name as a backslash path; filePath turns its last two parts into a folder and file name
// under the config home, e.g. Brimholt/Quillmark.reg.
constexpr const char* KEY = "Software\\Brimholt\\Quillmark";
constexpr const char* HEADER = "Windows Registry Editor Version 5.00\n";

// Queries one DWORD and checks the result against expected; on Ok the type must be DWord and the
// size 4. The value starts as a marker, so a query that writes nothing shows up in the returned
// number.
uint32_t queryDWord(const RegistryKey& key, const char* name, RegistryResult expected = RegistryResult::Ok)
{
    uint32_t value = 0xDEADBEEF, size = 4;
    RegistryType type = RegistryType::None;
    EXPECT_EQ(key.query(name, &value, &size, &type), expected) << name;
    if (expected == RegistryResult::Ok) {
        EXPECT_EQ(type, RegistryType::DWord) << name;
        EXPECT_EQ(size, 4u) << name;
    }
    return value;
}

// Size goes in as the buffer length and comes back as the string's length plus its terminator,
// e.g. 5 for "kept".
std::string queryString(const RegistryKey& key, const char* name)
{
    char buffer[256] = {};
    uint32_t size = sizeof buffer;
    RegistryType type = RegistryType::None;
    EXPECT_EQ(key.query(name, buffer, &size, &type), RegistryResult::Ok) << name;
    EXPECT_EQ(type, RegistryType::String);
    EXPECT_EQ(size, std::strlen(buffer) + 1);
    return buffer;
}

TEST(RegistryStore, FileLivesUnderTheConfigHomeAndFallsBackToDotConfig)
{
    test::ConfigHome home;
    EXPECT_EQ(RegistryKey::filePath(KEY), home.path() + "/Brimholt/Quillmark.reg");
    // A relative XDG_CONFIG_HOME is not used: the path falls back to HOME's .config, the same as
    // when the variable is unset.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(RegistryKey::filePath(KEY), "/home/someone/.config/Brimholt/Quillmark.reg");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryKey::filePath(KEY), "/home/someone/.config/Brimholt/Quillmark.reg");
    // Names with a parent or current-folder part, an empty part, a trailing separator, a slash, a
    // root other than Software, or no text at all give no path.
    for (const char* bad : {"Software\\..\\x", "Software\\", "Software\\A\\\\B", "System\\X",
                            "Software\\a/b", "Software\\.", ""})
        EXPECT_EQ(RegistryKey::filePath(bad), "") << bad;
}

TEST(RegistryStore, OpeningAMissingKeyGivesAnEmptyKeyAndWritesNothing)
{
    test::ConfigHome home;
    RegistryKey key;
    // Opening succeeds with no file, the query finds nothing, and closing without changes creates
    // not even the folder.
    ASSERT_TRUE(key.open(KEY));
    queryDWord(key, "ShowClock", RegistryResult::NotFound);
    EXPECT_TRUE(key.close());
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/Brimholt"));
}

TEST(RegistryStore, ValuesRoundTripWithTypeAndSize)
{
    test::ConfigHome home;
    {
        RegistryKey key;
        ASSERT_TRUE(key.open(KEY));
        EXPECT_TRUE(key.setDWord("ShowClock", 1));
        // The largest DWORD is written as eight lower-case hex digits, ffffffff.
        EXPECT_TRUE(key.setDWord("Width", 0xFFFFFFFF));
        // Backslashes and quotes inside a string are escaped with a backslash in the file and
        // unescaped again on query.
        EXPECT_TRUE(key.setString("Path", "C:\\Program Files\\\"Q\""));
        // A string that would span two lines, or an empty name, is refused and never reaches the
        // file.
        EXPECT_FALSE(key.setString("Bad", "two\nlines"));
        EXPECT_FALSE(key.setDWord("", 1));
        EXPECT_TRUE(key.close());
    }
    std::string text = test::readText(home.settingsFile());
    // Values are written in the order they were first set, after the header, a blank line and the
    // section line.
    EXPECT_EQ(text, std::string(HEADER) + "\n[HKEY_CURRENT_USER\\Software\\Brimholt\\Quillmark]\n"
                    "\"ShowClock\"=dword:00000001\n\"Width\"=dword:ffffffff\n"
                    "\"Path\"=\"C:\\\\Program Files\\\\\\\"Q\\\"\"\n");
    RegistryKey key;
    ASSERT_TRUE(key.open(KEY));
    EXPECT_EQ(queryDWord(key, "showclock"), 1u);   // names are not case-sensitive
    EXPECT_EQ(queryDWord(key, "Width"), 0xFFFFFFFFu);
    EXPECT_EQ(queryString(key, "Path"), "C:\\Program Files\\\"Q\"");
}

TEST(RegistryStore, SmallBufferReportsTheSizeAndCopiesNothing)
{
    test::ConfigHome home;
    RegistryKey key;
    ASSERT_TRUE(key.open(KEY));
    key.setString("Path", "/opt/quillmark");
    char buffer[4] = {'x', 'x', 'x', 'x'};
    uint32_t size = sizeof buffer;
    RegistryType type = RegistryType::None;
    // Path is 14 characters, so 15 bytes with its terminator are needed; the 4-byte buffer gets
    // MoreData and the needed size, and none of its bytes change.
    EXPECT_EQ(key.query("Path", buffer, &size, &type), RegistryResult::MoreData);
    EXPECT_EQ(size, 15u);
    EXPECT_EQ(buffer[0], 'x');
    size = 0;
    // A null buffer asks only for the size and gets Ok with it, while a null size pointer is a
    // failure.
    EXPECT_EQ(key.query("Path", nullptr, &size, &type), RegistryResult::Ok);
    EXPECT_EQ(size, 15u);
    EXPECT_EQ(key.query("Path", buffer, nullptr, &type), RegistryResult::Failed);
}

TEST(RegistryStore, HandWrittenFileIsReadLeniently)
{
    test::ConfigHome home;
    // A byte-order mark, CRLF endings, a lower-case section line and a comment are all accepted;
    // only lines of the key's own section count.
    test::writeText(home.settingsFile(),
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"ShowClock\"=dword:00000009\r\n\r\n"
        "[hkey_current_user\\software\\brimholt\\quillmark]\r\n"
        "; a comment\r\n"
        "\"ShowClock\"=dword:1\r\n"
        "\"Gamma\"=DWORD:0000004B\r\n"
        "\"TooWide\"=dword:123456789\r\n"
        "\"NotHex\"=dword:zz\r\n"
        "\"Unclosed=dword:00000001\r\n"
        "\"Trailing\"=\"text\" junk\r\n"
        "garbage line\r\n"
        "\"Deleted\"=-\r\n"
        "\"Blob\"=hex:01,02,\\\r\n  03,04\r\n"
        "\"Mine\"=\"kept\"\r\n"
        "\"Gamma\"=dword:00000050\r\n");
    RegistryKey key;
    ASSERT_TRUE(key.open(KEY));
    EXPECT_EQ(queryDWord(key, "ShowClock"), 1u);   // the other key's value does not leak in
    EXPECT_EQ(queryDWord(key, "Gamma"), 0x50u);    // the later line wins
    // Each of these lines breaks one rule: more than eight hex digits, non-hex digits, a name
    // without its closing quote, text after a string, a deletion, or a hex value, which a query
    // does not return.
    for (const char* skipped : {"TooWide", "NotHex", "Unclosed", "Trailing", "Deleted", "Blob"})
        queryDWord(key, skipped, RegistryResult::NotFound);
    EXPECT_EQ(queryString(key, "Mine"), "kept");
}

TEST(RegistryStore, SavingKeepsForeignValuesAndOtherKeysAndDropsMalformedLines)
{
    test::ConfigHome home;
    // The file holds a string and a continued hex value, a line missing its closing quote, and a
    // second key's section.
    test::writeText(home.settingsFile(),
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Brimholt\\Quillmark]\n"
        "\"Mine\"=\"kept\"\n\"Blob\"=hex:01,02,\\\n  03,04\n\"Broken\n\"ShowClock\"=dword:00000000\n\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\n\"X\"=dword:00000002\n");
    {
        RegistryKey key;
        ASSERT_TRUE(key.open(KEY));
        key.setDWord("ShowClock", 1);
        key.setDWord("Volume", 100);
        ASSERT_TRUE(key.close());
    }
    // ShowClock changes in its place, Volume (100, hex 64) is added at the end of the section, the
    // hex value keeps its continuation line, the broken line is gone and the other section follows
    // unchanged.
    EXPECT_EQ(test::readText(home.settingsFile()),
              std::string(HEADER) + "\n[HKEY_CURRENT_USER\\Software\\Brimholt\\Quillmark]\n"
              "\"Mine\"=\"kept\"\n\"Blob\"=hex:01,02,\\\n  03,04\n\"ShowClock\"=dword:00000001\n"
              "\"Volume\"=dword:00000064\n\n"
              "[HKEY_CURRENT_USER\\Software\\Other]\n\"X\"=dword:00000002\n");
    // Only the settings file may be left in its folder once close has returned.
    auto entries = std::distance(std::filesystem::directory_iterator(home.path() + "/Brimholt"),
                                 std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

// Files whose lines could be read differently once written back: after a save, a fresh read must
// find exactly the values the first read found, and the value set in between.
TEST(RegistryStore, ASavedFileReadsBackTheSameValues)
{
    const char* const section = "[HKEY_CURRENT_USER\\Software\\Brimholt\\Quillmark]";
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"a key header ending in two carriage returns is not a header",
         std::string("x\r\n") + section + "\r\r\n\"Path\"=\"C\"\r"},
        {"a continued value at the end of the file",
         std::string(HEADER) + section + "\n\"Width\"=dword:00000280\n\"Blob\"=hex:01,\\"},
        {"a continued value that replaced an earlier one of its name",
         std::string(HEADER) + section + "\n\"Blob\"=hex:01\n\"Width\"=dword:2\n\"blob\"=hex:02,\\\n"
         "  03,\\\n"},
        {"a comment continued into a blank line",
         std::string(HEADER) + section + "\n;note \\\n\n\"Height\"=dword:1e0\n"},
    };
    for (const auto& c : cases) {
        test::ConfigHome home;
        test::writeText(home.settingsFile(), c.file);
        // found keeps each query's result, so a value missing before the save must still be
        // missing after it, not only equal values compared.
        uint32_t before[3] = {};
        RegistryResult found[3];
        const char* const names[] = {"Width", "Height", "Path"};
        {
            RegistryKey key;
            ASSERT_TRUE(key.open(KEY)) << c.what;
            for (int i = 0; i < 3; ++i) {
                uint32_t size = sizeof before[i];
                // The type pointer may be null; only the result and the value are compared.
                found[i] = key.query(names[i], &before[i], &size, nullptr);
            }
            // One change makes close write the file back, which is what puts the reading of each
            // line to the test.
            key.setDWord("Volume", 42);
            ASSERT_TRUE(key.close()) << c.what;
        }
        RegistryKey again;
        ASSERT_TRUE(again.open(KEY));
        EXPECT_EQ(queryDWord(again, "Volume"), 42u) << c.what;
        for (int i = 0; i < 3; ++i) {
            uint32_t value = 0, size = sizeof value;
            EXPECT_EQ(again.query(names[i], &value, &size, nullptr), found[i]) << c.what << ": " << names[i];
            if (found[i] == RegistryResult::Ok) {
                EXPECT_EQ(value, before[i]) << c.what << ": " << names[i];
            }
        }
    }
}

TEST(RegistryStore, AFileTooLargeToLoadIsNeverOverwritten)
{
    test::ConfigHome home;
    // 2 << 20 is 2,097,152 bytes of comment characters, a size the store will not load.
    std::string huge(2 << 20, ';');
    test::writeText(home.settingsFile(), huge);
    RegistryKey key;
    ASSERT_TRUE(key.open(KEY));
    queryDWord(key, "ShowClock", RegistryResult::NotFound);
    // The key opens empty, so saving it would lose the whole file; close refuses and the file
    // keeps its size.
    key.setDWord("ShowClock", 1);
    EXPECT_FALSE(key.close());
    EXPECT_EQ(test::readText(home.settingsFile()).size(), huge.size());
}

TEST(RegistryStore, AFolderInPlaceOfTheFileFailsTheSave)
{
    test::ConfigHome home;
    // A folder stands where the file goes; the save fails and the folder is left in place.
    std::filesystem::create_directories(home.settingsFile());
    RegistryKey key;
    ASSERT_TRUE(key.open(KEY));
    key.setDWord("ShowClock", 1);
    EXPECT_FALSE(key.close());
    EXPECT_TRUE(std::filesystem::is_directory(home.settingsFile()));
}

// Only a regular file is read, opened without waiting: a FIFO in the file's place would hold the
// open until something writes to it. Whatever stands there is refused with its reason, the key is
// empty, and the thing is never replaced by a save.
TEST(RegistryStore, OnlyARegularFileIsReadAndTheReasonIsKept)
{
    struct Case {
        const char* name;
        void (*make)(const std::string& file);
        const char* reason;   // null: read
    };
    const Case cases[] = {
        {"a regular file", [](const std::string& f) { test::writeText(f, HEADER); }, nullptr},
        {"no file yet", [](const std::string&) {}, nullptr},
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, "(not a regular file)"},
        {"a folder", [](const std::string& f) { std::filesystem::create_directory(f); }, "(not a regular file)"},
        {"too large", [](const std::string& f) { test::writeText(f, std::string(2 << 20, ';')); },
         "(larger than a settings file can be)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ConfigHome home;
        std::filesystem::create_directories(std::filesystem::path(home.settingsFile()).parent_path());
        c.make(home.settingsFile());
        // The kind of thing at the path before opening, compared with what is there after the
        // refused save.
        const auto before = std::filesystem::status(home.settingsFile()).type();
        RegistryKey key;
        ASSERT_TRUE(key.open(KEY));
        queryDWord(key, "ShowClock", RegistryResult::NotFound);
        if (!c.reason) {
            // A regular file and a missing one both read with no problem to report.
            EXPECT_EQ(key.readProblem(), "");
            continue;
        }
        EXPECT_NE(key.readProblem().find(home.settingsFile() + " is not read " + c.reason), std::string::npos)
            << key.readProblem();
        key.setDWord("ShowClock", 1);
        EXPECT_FALSE(key.close());
        EXPECT_EQ(std::filesystem::status(home.settingsFile()).type(), before) << "left as it was";
    }
}

} // namespace
} // namespace qm::platform
