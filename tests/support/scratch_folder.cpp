// Test helper: a temporary folder that is the current directory while the object lives.
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qm::test {

ScratchFolder::ScratchFolder() : TempFolder("qm-scratch")
{
    std::error_code error;
    previous_ = std::filesystem::current_path(error).string();
    if (error) previous_ = "/";
    if (path().empty()) return;
    std::filesystem::current_path(path(), error);
    if (error) ADD_FAILURE() << "cannot enter " << path();
}

// Leaves the folder before the base class removes it.
ScratchFolder::~ScratchFolder()
{
    std::error_code error;
    std::filesystem::current_path(previous_, error);
    if (error) ADD_FAILURE() << "cannot return to " << previous_;
}

} // namespace qm::test
