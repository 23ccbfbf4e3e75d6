// The pictures stay exactly as they are: the fixed frame set of scripts/make-reference-frames.sh
// (seeds, the four scene-change effects, the sun in and out of view, fixed views), rendered by
// this build, hashed pixel by pixel and compared with tests/frame/reference_frames.sha256. Mesa's
// software rasterizer draws the same pixels whatever its thread count, so any difference is a
// change of the picture: deliberate ones regenerate the file with the script.
#include "tests/support/scratch_folder.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {
using namespace qm::test;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : ".";
}

// "hash  name" lines by name.
std::map<std::string, std::string> hashesByFrame(const std::string& text)
{
    std::map<std::string, std::string> frames;
    std::istringstream lines(text);
    std::string hash, name;
    while (lines >> hash >> name) frames[name] = hash;
    return frames;
}

TEST(FrameReference, FramesMatchTheReferenceHashes)
{
    const std::string source = environment("QM_SOURCE_DIR");
    const auto expected = hashesByFrame(readText(source + "/tests/frame/reference_frames.sha256"));
    ASSERT_GE(expected.size(), 15u) << "no reference hashes in the source tree";

    ScratchFolder folder;
    const std::string command = "bash '" + source + "/scripts/make-reference-frames.sh' '" +
                                environment("QM_BINARY_DIR") + "' now.sha256 2>make.err";
    ASSERT_EQ(std::system(command.c_str()), 0) << readText("make.err");
    const auto rendered = hashesByFrame(readText("now.sha256"));

    for (const auto& [frame, hash] : expected) {
        const auto found = rendered.find(frame);
        if (found == rendered.end()) ADD_FAILURE() << frame << " was not rendered";
        else
            EXPECT_EQ(found->second, hash) << frame << " differs from the reference picture (KEEP_FRAMES=DIR "
                                           << "scripts/make-reference-frames.sh keeps the frames to look at; after "
                                           << "an intended change of the picture, or a new Mesa, it rewrites the file)";
    }
    for (const auto& [frame, hash] : rendered)
        EXPECT_TRUE(expected.count(frame)) << frame << " is not in the reference set";
}

} // namespace
