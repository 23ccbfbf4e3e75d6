#include "platform/file_check.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::platform {
namespace {

FileProblem problemOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return FileProblem::MISSING;
    case EACCES:
    case EPERM: return FileProblem::PERMISSION_DENIED;
    case EISDIR:
    case ENXIO:   // a FIFO with no writer, opened without waiting for one
    case ENODEV: return FileProblem::NOT_REGULAR_FILE;
    default: return FileProblem::UNREADABLE;
    }
}

void tell(FileProblem* problem, FileProblem value)
{
    if (problem) *problem = value;
}

} // namespace

std::FILE* openRegularFile(const char* path, FileProblem* problem)
{
    tell(problem, FileProblem::NONE);
    if (!path || !*path) {
        tell(problem, FileProblem::MISSING);
        return nullptr;
    }
    // O_NONBLOCK: a FIFO in the file's place must not hold the open until a writer comes.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        tell(problem, problemOf(errno));
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        tell(problem, FileProblem::NOT_REGULAR_FILE);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        tell(problem, FileProblem::UNREADABLE);
    }
    return file;
}

FileProblem regularFileProblem(const char* path)
{
    FileProblem problem = FileProblem::NONE;
    if (std::FILE* file = openRegularFile(path, &problem)) std::fclose(file);
    return problem;
}

FileProblem folderProblem(const char* path)
{
    if (!path || !*path) return FileProblem::MISSING;
    struct stat info {};
    if (stat(path, &info) != 0) return problemOf(errno);
    if (!S_ISDIR(info.st_mode)) return FileProblem::NOT_A_FOLDER;
    // Reading a file in it needs search permission; listing it needs read permission.
    if (access(path, R_OK | X_OK) != 0) return problemOf(errno);
    return FileProblem::NONE;
}

} // namespace qm::platform
