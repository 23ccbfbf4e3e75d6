// What the file system says about a file, and the few other system services the archive code
// needs: a large anonymous memory block and the wall and thread processor clocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qm::platform {

struct FileStatus {
    bool directory = false;
    bool regular = false;
    uint64_t size = 0;
    // Together these tell one version of one file from another.
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedNanoseconds = 0;   // since the epoch
    int64_t changedNanoseconds = 0;

    bool sameVersion(const FileStatus& o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modifiedNanoseconds == o.modifiedNanoseconds && changedNanoseconds == o.changedNanoseconds;
    }
};

// 0, or the errno value of why the file cannot be looked at.
int fileStatus(const char* path, FileStatus& out);
int openFileStatus(FILE* file, FileStatus& out);

// Zeroed, readable and writable memory straight from the system; null when there is none.
void* allocateMemoryBlock(size_t size);
void freeMemoryBlock(void* block, size_t size);

// Nanoseconds since the epoch, and processor time of the calling thread.
int64_t wallClockNanoseconds();
int64_t threadProcessorNanoseconds();

}
