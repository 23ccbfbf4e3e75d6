// quillmark-archive as a process, as a new user meets it: packing paths as given, -C, refused
// duplicates, the output never packed into itself, options anywhere, the listing of files that
// are not (whole) archives, the real reasons extraction fails, and where extracted bytes go;
// archives it packs are cross-checked with unar.
#include "archive_test_support.h"

#include "assets/crc32.h"
#include "tools/rar_writer/rar_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// The outcome of one run. status is the exit code when the process exited normally and -1
// otherwise, for example after a signal. out and err hold everything captured from standard output
// and standard error.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// The binary sits in bin under QM_BINARY_DIR, or under ./bin when the variable is unset.
std::string toolPath()
{
    const char* bin = std::getenv("QM_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/bin/quillmark-archive";
}

// Reads the whole file byte for byte into a string. It serves both for captured output and for
// checking that out.rar still holds "old".
std::string text(const std::string& path)
{
    Bytes b;
    readFile(path, b);
    return std::string(b.begin(), b.end());
}

// Runs the tool in dir with the arguments (shell syntax), capturing both outputs.
ToolRun runTool(const std::string& args, const TempFolder& dir)
{
    // Both streams go to .out and .err in the case's folder, so they are read back only after the
    // process ends. args is pasted in unquoted, so a case can add a shell pipe; the redirections
    // then attach to the last command, and .out holds its output.
    std::string cmd = "cd '" + dir.path() + "' && '" + toolPath() + "' " + args + " >'" + dir.file(".out") +
                      "' 2>'" + dir.file(".err") + "'";
    // std::system returns a wait status. WIFEXITED/WEXITSTATUS turn it into the exit code, and a
    // run ended by a signal reports -1, which no case expects.
    int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(dir.file(".out")), text(dir.file(".err"))};
}

// The member names of an archive, in order, from the tool's own listing.
std::vector<std::string> memberNames(const std::string& listing)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        // The last line may lack a newline, so it is taken up to the end of the text.
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(start, end - start);
        // A member name is everything before the first tab. Empty lines and lines opening with '('
        // are notes, not members, so they are skipped. For "a.txt\tpacked 12\n(note)\n" the result
        // is {"a.txt"}.
        if (!line.empty() && line[0] != '(') names.push_back(line.substr(0, line.find('\t')));
        // end + 1 steps over the newline. After the last line it passes size(), which ends the
        // loop.
        start = end + 1;
    }
    return names;
}

// Files every case starts from.
void makeTree(const TempFolder& dir)
{
    // Every case folder starts from this tree. It has a nested src for the -C cases, plus
    // p/a_b.txt and q/a/b.txt, which the tool reports as the same member name. It also has a file
    // named like an option, a non-archive, an empty file, and an out.rar holding "old" so a
    // refused pack can be shown to leave it alone.
    writeFile(dir.file("textures/load.jpg"), randomData(3000, 1));
    writeFile(dir.file("textures/sun.jpg"), randomData(2000, 2));
    writeFile(dir.file("src/a.txt"), textData(4000, 3));
    writeFile(dir.file("src/sub/b.txt"), textData(500, 4));
    writeFile(dir.file("p/a_b.txt"), {'u'});
    writeFile(dir.file("q/a/b.txt"), {'s'});
    writeFile(dir.file("--odd"), {'o'});
    writeFile(dir.file("passwd"), Bytes{'r', 'o', 'o', 't', ':', 'x', '\n'});
    writeFile(dir.file("empty"), {});
    writeFile(dir.file("out.rar"), {'o', 'l', 'd'});
}

TEST(ArchiveTool, PackListExtract)
{
    TempFolder dir;
    Bytes sun = randomData(3000, 41), land = textData(5000, 42);
    writeFile(dir.file("art/textures/sun.jpg"), sun);
    writeFile(dir.file("art/land.txt"), land);
    // Each mode rewrites out.rar. Packing "-C art ." makes the member names relative to art.
    for (const char* mode : {"", "--solid", "--store"}) {
        SCOPED_TRACE(mode);
        std::string rar = dir.file("out.rar");
        const std::string art = " -C '" + dir.file("art") + "' .";
        // pack must reject -f, an option only extract takes, before the real pack of the same mode
        // runs.
        ASSERT_EQ(runTool(std::string("pack ") + mode + " -f '" + rar + "'" + art, dir).status, 1);  // -f is extract's
        ASSERT_EQ(runTool(std::string("pack ") + mode + " '" + rar + "'" + art, dir).status, 0);
        Bytes got;
        ASSERT_TRUE(extract(rar, "textures\\sun.jpg", got));  // stored with "\" separators
        EXPECT_EQ(got, sun);
        // extract refuses an existing OUTFILE without -f, so the previous mode's output is removed
        // first.
        std::remove(dir.file("land.out").c_str());
        // The member is stored as land.txt, so asking for LAND.TXT and succeeding shows that
        // extract matches names regardless of case.
        ASSERT_EQ(runTool("extract '" + rar + "' LAND.TXT '" + dir.file("land.out") + "'", dir).status, 0);
        ASSERT_TRUE(readFile(dir.file("land.out"), got));
        EXPECT_EQ(got, land);
        ToolRun listing = runTool("list '" + rar + "'", dir);
        ASSERT_EQ(listing.status, 0);
        // A listing line is the name, a tab, then the packed size. The unpacked size 5000 is
        // land's length.
        EXPECT_NE(listing.out.find("textures\\sun.jpg\tpacked"), std::string::npos) << listing.out;
        EXPECT_NE(listing.out.find("unpacked 5000"), std::string::npos) << listing.out;
    }
}

// One row of the table: arguments run in a fresh folder, the expected status, and text to find in
// the stream the says field names. Empty members skips the name comparison. When prepare is set,
// it replaces runTool, and the check reads terminal.txt instead.
struct CommandCase {
    const char* name;
    std::string args;                  // run in the case's folder
    int status;
    std::string says;                  // in standard error (or standard output for status 0 without it)
    std::vector<std::string> members;  // of out.rar afterwards, when given
    bool unar = false;                 // unar must extract out.rar to the files packed
    std::function<void(const TempFolder&)> prepare = nullptr;
};

// Archives to list and extract from, made by the real writer and then damaged.
void makeDamagedArchives(const TempFolder& dir)
{
    // Both members are 6000 bytes, which is the count the wc -c case expects for a.txt.
    std::vector<RarEntry> e = {{"a.txt", textData(6000, 5)}, {"b.txt", textData(6000, 6)}};
    Bytes good = buildRarArchive(e, {});
    writeFile(dir.file("good.rar"), good);
    // cut.rar lacks good.rar's last 100 bytes. Both list and extract are expected to call it a
    // truncated archive.
    writeFile(dir.file("cut.rar"), Bytes(good.begin(), good.end() - 100));
    Bytes flipped = good;
    // One bit is flipped 200 bytes before the end. The extract case expects this to surface as a
    // CRC mismatch on b.txt.
    flipped[flipped.size() - 200] ^= 0x10;
    writeFile(dir.file("flipped.rar"), flipped);
    Bytes shortMember;
    appendRarMarkerAndMainHeader(shortMember, 0);
    RarRawMember m;
    m.name = "short.txt";
    m.packed = {'a', 'b', 'c'};
    // The header claims 10 unpacked bytes while only 3 are packed.
    m.unpackedSize = 10;
    const Bytes padded = {'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0};
    // The CRC covers the 3 bytes followed by seven zeros, so a reader that pads the short data
    // would pass the CRC check. Only a length check can report this member as truncated.
    m.fileCrc = Crc32::of(padded.data(), padded.size());
    appendRarFileBlock(shortMember, m);
    writeFile(dir.file("short.rar"), shortMember);
    // rar.txt holds only the start of a marker, which the list case expects to see reported as
    // truncated rather than as not an archive.
    writeFile(dir.file("rar.txt"), {'R', 'a', 'r', '!'});
}

TEST(ArchiveTool, CommandsBehaveLikeAnArchiver)
{
    // The quoted fixture path is shared by the listing case and the extraction case.
    const std::string psw = "'" + fixture("rar202-comment-psw.rar") + "'";
    const std::vector<CommandCase> cases = {
        {"paths as given", "pack out.rar textures src/sub/b.txt", 0, "",
         {"textures\\load.jpg", "textures\\sun.jpg", "src\\sub\\b.txt"}, true},
        {"-C, relative to the one before", "pack out.rar -C src . -C sub b.txt", 0, "",
         {"a.txt", "sub\\b.txt", "b.txt"}, true},
        {"normalised", "pack out.rar ./textures/../src/a.txt ./src/sub/", 0, "", {"src\\a.txt", "src\\sub\\b.txt"}},
        {"leading .. dropped", "pack out.rar -C src ../textures/sun.jpg", 0, "removing leading '..'",
         {"textures\\sun.jpg"}},
        {"duplicates refused", "pack out.rar textures ./textures/load.jpg", 1,
         "duplicate member name textures\\load.jpg",
         {}},
        {"duplicates as the reader matches names", "pack out.rar -C p a_b.txt -C ../q a/b.txt", 1,
         "duplicate member name a\\b.txt", {}},
        {"self-inclusion skipped", "pack out.rar .", 0, "skipping the output archive", {}},
        {"options after operands", "pack out.rar src/a.txt --solid", 0, "", {"src\\a.txt"}},
        {"-- ends the options", "pack out.rar -- --odd", 0, "", {"--odd"}},
        {"--solid --store refused", "pack --solid out.rar src --store", 1, "cannot be combined", {}},
        {"--help", "list --help", 0, "usage: quillmark-archive pack", {}},
        {"unknown option", "pack out.rar src --fast", 1, "unknown option --fast", {}},
        {"option of another command", "list -f out.rar", 1, "-f is an option of extract", {}},
        {"not a RAR archive", "list passwd", 1, "not a RAR archive: passwd", {}},
        {"empty file", "list empty", 1, "not a RAR archive: empty", {}},
        {"marker cut short", "list rar.txt", 1, "truncated archive: rar.txt", {}},
        {"folder", "list src", 1, "unreadable archive: src (Is a directory)", {}},
        {"truncated", "list cut.rar", 1, "truncated archive: cut.rar", {}},
        {"encrypted shown", "list " + psw, 0,
         "FILE1.TXT\tpacked 32\tunpacked 7\tversion 20\tmethod 0x33\tcrc 7A197DBA\tencrypted", {}},
        {"sub-block said", "list '" + fixture("rar2-unix-owner.rar") + "'", 0, "the listing stops here", {}},
        {"encrypted named", "extract " + psw + " FILE1.TXT o.bin", 1, "encrypted member", {}},
        {"older compression named", "extract '" + fixture("rar15-comment.rar") + "' FILE1.TXT o.bin", 1,
         "unsupported version 15", {}},
        {"CRC named", "extract flipped.rar b.txt o.bin", 1, "CRC mismatch: b.txt", {}},
        {"short member named", "extract short.rar short.txt o.bin", 1, "truncated member", {}},
        {"truncated archive named", "extract cut.rar b.txt o.bin", 1, "truncated archive: cut.rar", {}},
        {"missing member", "extract good.rar c.txt o.bin", 1, "member not found: c.txt", {}},
        {"missing archive", "extract none.rar a.txt o.bin", 1, "archive missing: none.rar", {}},
        {"existing OUTFILE kept", "extract good.rar a.txt passwd", 1, "passwd exists (-f replaces it)", {}},
        {"-f replaces it", "extract good.rar a.txt passwd -f", 0, "", {}},
        {"standard output when redirected", "extract good.rar a.txt | wc -c", 0, "6000", {}},
        {"standard output refused on a terminal", "", 1, "standard output is a terminal",  {},  false,
         [](const TempFolder& dir) {
             // The tool runs under script, so its standard output is a pseudo-terminal. Everything
             // it prints, the refusal included, lands in terminal.txt.
             std::system(("cd '" + dir.path() + "' && script -qec \"'" + toolPath() +
                          "' extract good.rar a.txt\" /dev/null >terminal.txt 2>&1").c_str());
         }},
    };
    // Each case gets a fresh folder holding the same tree and damaged archives, so no case sees
    // another's files.
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        makeTree(dir);
        makeDamagedArchives(dir);
        // A case with prepare has already run the tool itself. Only the text in terminal.txt is
        // checked, not the status.
        if (c.prepare) {
            c.prepare(dir);
            EXPECT_NE(text(dir.file("terminal.txt")).find(c.says), std::string::npos) << text(dir.file("terminal.txt"));
            continue;
        }
        ToolRun r = runTool(c.args, dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        // A successful run with nothing on standard error is judged by standard output: the
        // listing, --help, or wc's count. Every other run is judged by standard error.
        const std::string& said = (c.status == 0 && r.err.empty()) ? r.out : r.err;
        EXPECT_NE(said.find(c.says), std::string::npos) << "out: " << r.out << "err: " << r.err;
        // Only cases whose args begin with "pack" go on to inspect out.rar. rfind at position 0
        // tests that prefix.
        if (c.args.rfind("pack", 0) != 0) continue;
        if (c.status != 0) {
            // makeTree wrote "old" into out.rar, so a refused pack must leave exactly those three
            // bytes.
            EXPECT_EQ(text(dir.file("out.rar")), "old") << "a failed pack replaced the archive";
            continue;
        }
        // The new archive is read back with the tool's own list, so pack and list are checked
        // together.
        ToolRun listing = runTool("list out.rar", dir);
        ASSERT_EQ(listing.status, 0) << listing.err;
        std::vector<std::string> names = memberNames(listing.out);
        // An empty members list, as in the self-inclusion case, skips only the exact comparison.
        // The checks below still run.
        if (!c.members.empty()) {
            EXPECT_EQ(names, c.members) << listing.out;
        }
        // Whatever else was packed, out.rar itself must not be among the members.
        EXPECT_EQ(std::count(names.begin(), names.end(), "out.rar"), 0) << listing.out;
        // The file must now begin with "Rar!", which shows the old three bytes were replaced.
        EXPECT_EQ(text(dir.file("out.rar")).rfind("Rar!", 0), 0u);
        // The cross-check runs only where unar is installed; elsewhere it is skipped without
        // failing.
        if (c.unar && std::system("command -v unar >/dev/null 2>&1") == 0) {
            ASSERT_EQ(std::system(("cd '" + dir.path() + "' && unar -q -o unar out.rar >/dev/null").c_str()), 0);
            // Each member unar extracted, found under unar/out/ with '/' in place of '\', must
            // equal the file it came from.
            for (const std::string& name : names) {
                std::string path = name;
                std::replace(path.begin(), path.end(), '\\', '/');
                Bytes got, want;
                ASSERT_TRUE(readFile(dir.file("unar/out/" + path), got)) << path;
                // In the -C case, names are relative to src or src/sub, so the source path is
                // rebuilt. a.txt becomes src/a.txt, sub\b.txt becomes src/sub/b.txt, and b.txt
                // becomes src/sub/b.txt. Other cases name members by their path from the folder.
                const std::string source = std::string(c.name).rfind("-C", 0) == 0
                                               ? (path == "b.txt" ? "src/sub/b.txt" : "src/" + path)
                                               : path;
                ASSERT_TRUE(readFile(dir.file(source), want)) << source;
                EXPECT_EQ(got, want) << path;
            }
        }
    }
}

// What is not a regular file is left out of a folder with a note naming it and what it is, as tar
// does; named on the command line it is refused with that reason. A FIFO is never opened (the
// tool would wait in open() for a writer), so each run is bounded by a timeout.
TEST(ArchiveTool, PackSaysWhatItSkippedAndWhy)
{
    TempFolder dir("qm-tool");
    writeFile(dir.file("art/real.txt"), {'r'});
    writeFile(dir.file("art/sub/inner.txt"), {'i'});
    // Making a FIFO needs no writer. A tool that opened it for reading would block, which is why
    // run uses a timeout.
    ASSERT_EQ(mkfifo(dir.file("art/pipe").c_str(), 0600), 0);
    // loop points at itself, dangling at a file that does not exist, alias.txt at real.txt, and
    // folder-link at the sub folder.
    fs::create_symlink("loop", dir.file("art/loop"));
    fs::create_symlink("nowhere.txt", dir.file("art/dangling"));
    fs::create_symlink("real.txt", dir.file("art/alias.txt"));
    fs::create_symlink("sub", dir.file("art/folder-link"));
    // Works like runTool, but wrapped in timeout 20, so a tool stuck on the FIFO is killed and
    // ends with a failing status instead of hanging the test.
    auto run = [&](const std::string& args) {
        const std::string cmd = "cd '" + dir.path() + "' && timeout 20 '" + toolPath() + "' " + args + " >'" +
                                dir.file(".out") + "' 2>'" + dir.file(".err") + "'";
        const int raw = std::system(cmd.c_str());
        return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(dir.file(".out")), text(dir.file(".err"))};
    };

    const ToolRun folder = run("pack out.rar art");
    ASSERT_EQ(folder.status, 0) << folder.err;
    const std::vector<std::pair<std::string, std::string>> notes = {
        {"art/pipe", "a FIFO (named pipe), not a regular file"},
        {"art/loop", "symbolic link loop"},
        {"art/dangling", "dangling symbolic link"},
        {"art/folder-link", "symbolic link to a folder, not followed"},
    };
    for (const auto& [path, why] : notes)
        EXPECT_NE(folder.err.find("skipping " + path + ": " + why), std::string::npos) << path << " in:\n" << folder.err;
    // Packing a file produces no message, so real.txt must not appear anywhere in standard error.
    EXPECT_EQ(folder.err.find("real.txt"), std::string::npos) << "nothing said of what was packed";
    const ToolRun listing = run("list out.rar");
    // alias.txt is packed under its link name. sub's file appears once, through sub, and is not
    // packed again through folder-link.
    EXPECT_EQ(memberNames(listing.out),
              (std::vector<std::string>{"art\\alias.txt", "art\\real.txt", "art\\sub\\inner.txt"}));

    struct Named {
        const char* operand;
        const char* says;
    };
    // Named as operands, the same kinds of file are errors, and so is a path that does not exist.
    // Each gives status 1, states its reason, and leaves no named.rar behind.
    for (const Named& n : {Named{"art/pipe", "cannot pack art/pipe: a FIFO (named pipe), not a regular file"},
                           Named{"art/loop", "cannot pack art/loop: symbolic link loop"},
                           Named{"art/dangling", "cannot pack art/dangling: dangling symbolic link"},
                           Named{"art/missing.txt", "cannot pack art/missing.txt: No such file or directory"}}) {
        const ToolRun named = run(std::string("pack named.rar ") + n.operand);
        EXPECT_EQ(named.status, 1) << n.operand;
        EXPECT_NE(named.err.find(n.says), std::string::npos) << named.err;
        EXPECT_FALSE(fs::exists(dir.file("named.rar"))) << n.operand;
    }
}

} // namespace
} // namespace qm::test
