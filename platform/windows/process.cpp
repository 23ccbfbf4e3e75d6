/*
 * Finds the folder of the running executable and reads or sets the process's current directory
 * through the ANSI Win32 calls. Every failure gives an empty string or false.
 */
#include "platform/process.h"
#include "platform/windows/win32.h"
#include <vector>

namespace qm::platform {

std::string executableFolder()
{
    std::vector<char> path(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) return {};
        // When the result equals the buffer size, the path was cut short, so the buffer doubles
        // and the call repeats.
        if (n < path.size()) {
            std::string file(path.data(), n);
            size_t slash = file.find_last_of("\\/");
            if (slash == std::string::npos) return {};
            // A drive's root keeps its separator ("C:\").
            return slash > 0 && file[slash - 1] == ':' ? file.substr(0, slash + 1) : file.substr(0, slash);
        }
        // Growth stops at 32768 characters instead of doubling without end.
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

bool setCurrentDirectory(const char* path)
{
    return path && *path && SetCurrentDirectoryA(path);
}

std::string currentDirectory()
{
    // With no buffer, the first call returns the size needed including the terminator. The second
    // call returns the length without it, so a result at or above the size means the directory
    // changed between the calls.
    DWORD n = GetCurrentDirectoryA(0, nullptr);
    if (n == 0) return {};
    std::string folder(n, '\0');
    n = GetCurrentDirectoryA(DWORD(folder.size()), folder.data());
    if (n == 0 || n >= folder.size()) return {};
    folder.resize(n);
    return folder;
}

} // namespace qm::platform
