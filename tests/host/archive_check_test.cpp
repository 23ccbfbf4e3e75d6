// The start-up check of data.rar: which files pass, what the one message says, and that
// quillmark-render stops with the same message.
#include "host/archive_check.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_files.h"
#include "tools/rar_writer/rar_writer.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm {
namespace {

// Two members stored without compression: a 3000-byte picture under a backslash-separated folder
// name and a short text file; the good case and both cut cases start from these bytes.
std::vector<uint8_t> smallArchive()
{
    RarWriterOptions store;
    store.store = true;
    return buildRarArchive({{"textures\\load.jpg", std::vector<uint8_t>(3000, 7)},
                            {"test.txt", test::bytesOf("end\n")}},
                           store);
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    test::writeText(path, test::textOf(bytes));
}

struct Case {
    const char* name;
    // Puts whatever should stand at the data.rar path; the "no file" case leaves nothing there.
    void (*make)(const std::string& archive);
    const char* says;   // part of the message; null: the archive passes
};

const Case CASES[] = {
    {"a good archive", [](const std::string& a) { writeBytes(a, smallArchive()); }, nullptr},
    {"no file", [](const std::string&) {}, "There is no data.rar in "},
    {"a folder", [](const std::string& a) { std::filesystem::create_directory(a); }, "cannot be read (not a regular file)"},
    // Opened as a file, a FIFO would hold start-up until something writes to it.
    {"a FIFO", [](const std::string& a) { ASSERT_EQ(mkfifo(a.c_str(), 0600), 0); }, "cannot be read (not a regular file)"},
    {"a link to a FIFO", [](const std::string& a) {
         // The FIFO sits beside data.rar and data.rar is a symbolic link to it, so the check must
         // judge what the link leads to and refuse it like a plain FIFO.
         ASSERT_EQ(mkfifo((a + ".fifo").c_str(), 0600), 0);
         std::filesystem::create_symlink(a + ".fifo", a);
     }, "cannot be read (not a regular file)"},
    {"an empty file", [](const std::string& a) { test::writeText(a, ""); }, "is not a RAR archive"},
    {"text", [](const std::string& a) { test::writeText(a, "Windows Registry Editor Version 5.00\n"); }, "is not a RAR archive"},
    {"a marker alone", [](const std::string& a) { writeBytes(a, {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00}); },
     "is damaged or incomplete"},
    {"an archive without members", [](const std::string& a) { writeBytes(a, buildRarArchive({}, {})); },
     "is damaged or incomplete"},
    {"an archive cut in its last member", [](const std::string& a) {
         // Drops the last 100 bytes of the good archive; the check must notice the shortfall
         // rather than accept the members before it.
         std::vector<uint8_t> bytes = smallArchive();
         bytes.resize(bytes.size() - 100);
         writeBytes(a, bytes);
     }, "is damaged or incomplete"},
    {"an archive cut in a header", [](const std::string& a) {
         std::vector<uint8_t> bytes = smallArchive();
         // Keeps only the first 40 bytes (7 + 13 + 20), a cut the case name places inside a header
         // rather than in member data.
         bytes.resize(7 + 13 + 20);
         writeBytes(a, bytes);
     }, "is damaged or incomplete"},
};

TEST(DataArchiveCheck, OneMessageNamingTheFolder)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // The scratch folder is the current directory during the case, which is where
        // dataArchiveReadable, given no folder, looks for data.rar.
        test::ScratchFolder folder;
        c.make(folder.file("data.rar"));
        std::string message;
        // Only the good archive passes; for every other case message must name both the reason and
        // the folder.
        bool readable = dataArchiveReadable(message);
        EXPECT_EQ(readable, c.says == nullptr);
        if (!c.says) continue;
        // canonical resolves symbolic links in the scratch path, because the message names the
        // folder by its real path.
        std::string real = std::filesystem::canonical(folder.path()).string();
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find("data.rar in " + real), std::string::npos) << message;
        // The message must be a single line, since quillmark-render prints it as one line after
        // its own prefix, as the last test checks.
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
    }
}

TEST(DataArchiveCheck, AMissingArchiveSaysHowToMakeOne)
{
    // An empty scratch folder gives the missing-archive case, whose message also tells how to make
    // the archive.
    test::ScratchFolder folder;
    std::string message;
    ASSERT_FALSE(dataArchiveReadable(message));
    const std::string real = std::filesystem::canonical(folder.path()).string();
    // The message gives the quillmark-mkdata command with the full real path of the wanted
    // archive, and names the "Path" setting as the other way out.
    EXPECT_NE(message.find("quillmark-mkdata " + real + "/data.rar"), std::string::npos) << message;
    EXPECT_NE(message.find("\"Path\""), std::string::npos) << message;
}

// "Path" names a folder that cannot be used: the message names that folder and why, not the
// current directory the program happened to start in.
TEST(DataArchiveCheck, APathFolderThatCannotBeUsedIsNamedWithTheReason)
{
    struct PathCase {
        const char* name;
        void (*make)(const std::string& folder);
        const char* says;
        bool needsPermissions;   // root reads every folder: the case says nothing then
    };
    const PathCase cases[] = {
        {"a folder that does not exist", [](const std::string&) {}, "does not exist", false},
        {"a file", [](const std::string& f) { test::writeText(f, "x"); }, "is not a folder", false},
        {"a folder without permissions", [](const std::string& f) {
             std::filesystem::create_directory(f);
             test::writeText(f + "/data.rar", "x");
             // Mode 0 makes the folder unreadable although data.rar is inside; only a non-root
             // user is refused, hence needsPermissions.
             chmod(f.c_str(), 0);
         }, "cannot be read (permission denied)", true},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && geteuid() == 0) continue;
        test::ScratchFolder start;
        // An absolute path that is not canonicalised, because the message must repeat the folder
        // exactly as it was given.
        const std::string folder = std::filesystem::current_path().string() + "/artwork";
        c.make(folder);
        std::string message;
        EXPECT_FALSE(dataArchiveReadableIn(folder.c_str(), message));
        EXPECT_NE(message.find("folder " + folder + " named by \"Path\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
        // Gives back a usable mode after the permission case so the scratch folder's contents can
        // be removed again.
        chmod(folder.c_str(), 0700);
    }
    // A usable folder: data.rar in it (the current directory) is what is checked.
    test::ScratchFolder folder;
    // With a good archive in a usable folder the check passes, so the failures above come from the
    // folder and not from data.rar.
    writeBytes(folder.file("data.rar"), smallArchive());
    std::string message;
    EXPECT_TRUE(dataArchiveReadableIn(folder.path().c_str(), message)) << message;
}

TEST(DataArchiveCheck, QuillmarkRenderStopsWithTheSameMessage)
{
    test::ScratchFolder folder;
    test::writeText(folder.file("data.rar"), "not an archive");
    std::string expected;
    // The message the check gives in the same current directory is exactly what the tool must
    // print.
    ASSERT_FALSE(dataArchiveReadable(expected));
    const char* dir = std::getenv("QM_BINARY_DIR");
    // Without QM_BINARY_DIR the tool is looked for under the current directory; 2>&1 joins
    // standard error to the captured text.
    std::string command = std::string(dir ? dir : ".") + "/bin/quillmark-render --out frames 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string printed;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out)) printed += buffer;
    int status = pclose(out);
    // Exactly one line: the tool's name, a colon and a space, the check's message and a newline,
    // with nothing printed before or after.
    EXPECT_EQ(printed, "quillmark-render: " + expected + "\n");
    // WIFEXITED guards the WEXITSTATUS read, so a run ended by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    // frames is relative to the scratch folder; no loading picture in it shows the tool stopped
    // before drawing.
    EXPECT_FALSE(std::filesystem::exists("frames/loading.png")) << "nothing was drawn";
}

} // namespace
} // namespace qm
