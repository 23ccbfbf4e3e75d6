/*
 * Reads file metadata through stat and fstat into FileStatus, maps and unmaps anonymous memory
 * blocks, and reads two POSIX clocks; each call stands alone and shares no state. The status calls
 * return 0 on success or an errno value, and leave out untouched on failure.
 */
#include "platform/file_status.h"
#include <cerrno>
#include <ctime>
#include <sys/mman.h>
#include <sys/stat.h>

namespace qm::platform {
namespace {

int64_t nanosecondsOf(const timespec& t)
{
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileStatus fromStat(const struct stat& s)
{
    FileStatus f;
    f.directory = S_ISDIR(s.st_mode);
    f.regular = S_ISREG(s.st_mode);
    // A negative st_size is stored as 0, so the unsigned size never wraps to a huge value.
    f.size = s.st_size > 0 ? uint64_t(s.st_size) : 0;
    f.device = s.st_dev;
    f.inode = s.st_ino;
    f.modifiedNanoseconds = nanosecondsOf(s.st_mtim);
    f.changedNanoseconds = nanosecondsOf(s.st_ctim);
    return f;
}

} // namespace

int fileStatus(const char* path, FileStatus& out)
{
    struct stat s {};
    if (!path) return ENOENT;
    if (stat(path, &s) != 0) return errno;
    out = fromStat(s);
    return 0;
}

int openFileStatus(FILE* file, FileStatus& out)
{
    struct stat s {};
    if (!file) return EBADF;
    if (fstat(fileno(file), &s) != 0) return errno;
    out = fromStat(s);
    return 0;
}

void* allocateMemoryBlock(size_t size)
{
    // The private anonymous mapping starts zero-filled and must be released through
    // freeMemoryBlock with the same size, because munmap needs the length.
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    // Huge pages are only a hint and the result is ignored, so a kernel without them still returns
    // the block.
    madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void freeMemoryBlock(void* block, size_t size)
{
    if (block) munmap(block, size);
}

int64_t wallClockNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanosecondsOf(now);
}

int64_t threadProcessorNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return nanosecondsOf(now);
}

} // namespace qm::platform
