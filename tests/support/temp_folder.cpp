// Test helper: a fresh folder under the system temporary directory, removed with the object.
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace qm::test {

TempFolder::TempFolder(const std::string& prefix)
{
    // A fresh name until one is free: creating a folder that exists already fails.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::random_device seed;
    std::mt19937_64 names(uint64_t(seed()) << 32 ^ seed());
    const char* letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100 && !error; ++attempt) {
        std::string name = prefix + "-";
        for (int i = 0; i < 6; ++i) name += letters[names() % 36];
        const std::filesystem::path candidate = base / name;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate.string();
            return;
        }
    }
    ADD_FAILURE() << "cannot make a temporary folder in " << base.string();
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

} // namespace qm::test
