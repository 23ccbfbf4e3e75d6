/*
 * Fills FileStatus from a Win32 handle, either opened from a path or taken from an open FILE.
 * FILETIME values become Unix-epoch nanoseconds, and Win32 errors become errno codes. The file
 * also holds page-granular memory blocks and a wall clock and thread processor clock built on the
 * same tick conversion.
 */
#include "platform/file_status.h"
#include "platform/windows/win32.h"
#include <cerrno>
#include <io.h>

namespace qm::platform {
namespace {

// FILETIME counts 100 ns ticks since 1601; the Unix epoch is 11644473600 s later.
constexpr int64_t EPOCH_TICKS = 116444736000000000LL;

int64_t ticksOf(const FILETIME& t)
{
    // Joins the two 32-bit halves into one 100 ns tick count.
    return int64_t((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

int64_t epochNanoseconds(const FILETIME& t)
{
    // One second after the Unix epoch is EPOCH_TICKS + 10000000 ticks, which gives 1000000000;
    // times before 1970 come out negative.
    return (ticksOf(t) - EPOCH_TICKS) * 100;
}

// Unlisted errors become EIO.
int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    default:
        return EIO;
    }
}

int statusOfHandle(HANDLE handle, FileStatus& out)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return errnoOf(GetLastError());
    FileStatus f;
    f.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Regular needs all three: not a directory, not a device, and a disk-type handle.
    f.regular = !f.directory && (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0 &&
                GetFileType(handle) == FILE_TYPE_DISK;
    // Directories always report size 0.
    f.size = f.directory ? 0 : (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // The volume serial and the file index together identify a file, in the way a device and inode
    // do.
    f.device = info.dwVolumeSerialNumber;
    f.inode = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    f.modifiedNanoseconds = epochNanoseconds(info.ftLastWriteTime);
    // changedNanoseconds is filled from the creation time.
    f.changedNanoseconds = epochNanoseconds(info.ftCreationTime);
    out = f;
    return 0;
}

} // namespace

int fileStatus(const char* path, FileStatus& out)
{
    if (!path || !*path) return ENOENT;
    // Backup semantics let the call open folders too; nothing is read or locked.
    HANDLE h = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return errnoOf(GetLastError());
    const int result = statusOfHandle(h, out);
    CloseHandle(h);
    return result;
}

int openFileStatus(FILE* file, FileStatus& out)
{
    if (!file) return EBADF;
    const intptr_t h = _get_osfhandle(_fileno(file));
    // _get_osfhandle gives -1 when the descriptor has no handle behind it.
    if (h == -1) return EBADF;
    return statusOfHandle(reinterpret_cast<HANDLE>(h), out);
}

void* allocateMemoryBlock(size_t size)
{
    // Reserves and commits in one call; committed pages start zeroed. The result is null on
    // failure.
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void freeMemoryBlock(void* block, size_t)
{
    // MEM_RELEASE needs a size of 0, so the size argument is unused.
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

int64_t wallClockNanoseconds()
{
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return epochNanoseconds(now);
}

int64_t threadProcessorNanoseconds()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    // Kernel plus user ticks times 100; 0 is returned when the times cannot be read.
    return (ticksOf(kernel) + ticksOf(user)) * 100;
}

} // namespace qm::platform
