// Opening the files the saver reads (data.rar, the settings file) and checking the folder named by
// "Path", without ever waiting: a FIFO, a device or a folder in a file's place is refused at once
// with the reason, so a hostile or mistaken path cannot hang start-up.
#pragma once
#include <cstdio>

namespace qm::platform {

enum class FileProblem {
    NONE,
    MISSING,             // nothing by that name (or a part of its path is missing)
    PERMISSION_DENIED,   // there, but this user may not read it
    NOT_REGULAR_FILE,    // a folder, FIFO, socket or device where a file was expected
    NOT_A_FOLDER,        // a file where a folder was expected
    UNREADABLE,          // any other failure of the system
};

// Opens path for binary reading only when it is a regular file; never blocks on the way. Null
// otherwise, with the reason in *problem (which may be null).
std::FILE* openRegularFile(const char* path, FileProblem* problem = nullptr);
// What stands in the way of reading path as a regular file, without opening it for long.
FileProblem regularFileProblem(const char* path);
// What stands in the way of using path as a folder whose files can be listed and read.
FileProblem folderProblem(const char* path);
// A few words for messages: "missing", "permission denied", "not a regular file" ...
const char* fileProblemText(FileProblem problem);

} // namespace qm::platform
