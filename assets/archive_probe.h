// A quick look at an archive file before anything is loaded from it: whether it can serve as
// "data.rar" at all, so that a missing or broken file gives one clear message instead of one
// failed load per member.
#pragma once
#include "platform/file_check.h"

namespace qm {

enum class ArchiveProbe {
    READABLE,         // opens, has a RAR marker, and the block walk lists members that fit the file
    MISSING,          // no such file
    CANNOT_OPEN,      // there, but not readable (permissions, not a regular file, an I/O error)
    NOT_AN_ARCHIVE,   // no RAR marker at its start
    DAMAGED,          // the walk breaks, finds no member, or the members run past the file's end
};

// problem receives why the file could not be opened (NONE otherwise); it may be null. Only a
// regular file is opened, without waiting: a FIFO or device in its place is CANNOT_OPEN.
ArchiveProbe probeArchive(const char* path, platform::FileProblem* problem);

} // namespace qm
