/*
 * Opens a path for binary reading only if it is an existing disk file, and otherwise reports why
 * through a FileProblem. Attribute checks run first, then the opened handle's type is checked. The
 * Win32 handle is then wrapped into a C stream. regularFileProblem reuses the same open-and-check
 * path and closes the stream at once. folderProblem checks attributes only.
 */
#include "platform/file_check.h"
#include "platform/windows/win32.h"
#include <fcntl.h>
#include <io.h>

namespace qm::platform {
namespace {

FileProblem problemOf(DWORD error)
{
    // Errors not listed here, including unexpected ones, become UNREADABLE.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: return FileProblem::MISSING;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return FileProblem::PERMISSION_DENIED;
    default: return FileProblem::UNREADABLE;
    }
}

// Callers may pass a null problem pointer when they only want the stream.
void tell(FileProblem* problem, FileProblem value)
{
    if (problem) *problem = value;
}

} // namespace

std::FILE* openRegularFile(const char* path, FileProblem* problem)
{
    // Reset first, so a successful open leaves NONE.
    tell(problem, FileProblem::NONE);
    if (!path || !*path) {
        tell(problem, FileProblem::MISSING);
        return nullptr;
    }
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        tell(problem, problemOf(GetLastError()));
        return nullptr;
    }
    // Directories and devices are refused from their attributes before any open is tried.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        tell(problem, FileProblem::NOT_REGULAR_FILE);
        return nullptr;
    }
    // The wide share flags let other processes keep writing, renaming or deleting the file while
    // it is read.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        tell(problem, problemOf(GetLastError()));
        return nullptr;
    }
    // A pipe or a console in a file's place is no file: refused before anything waits on it.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        tell(problem, FileProblem::NOT_REGULAR_FILE);
        return nullptr;
    }
    // On success the descriptor owns the handle; on failure the handle is still ours and is closed
    // here.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        tell(problem, FileProblem::UNREADABLE);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (!file) {
        // Closing the descriptor also closes the handle it owns; null is returned with UNREADABLE.
        _close(fd);
        tell(problem, FileProblem::UNREADABLE);
    }
    return file;
}

FileProblem regularFileProblem(const char* path)
{
    FileProblem problem = FileProblem::NONE;
    // Opening is the check itself; the stream is closed at once and only the problem is kept.
    if (std::FILE* file = openRegularFile(path, &problem)) std::fclose(file);
    return problem;
}

FileProblem folderProblem(const char* path)
{
    if (!path || !*path) return FileProblem::MISSING;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return problemOf(GetLastError());
    // A path that exists but is not a directory is NOT_A_FOLDER.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FileProblem::NOT_A_FOLDER;
    return FileProblem::NONE;
}

} // namespace qm::platform
