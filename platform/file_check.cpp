// The words for a file problem, the same on every system.
#include "platform/file_check.h"

namespace qm::platform {

const char* fileProblemText(FileProblem problem)
{
    switch (problem) {
    case FileProblem::NONE: return "no problem";
    case FileProblem::MISSING: return "missing";
    case FileProblem::PERMISSION_DENIED: return "permission denied";
    case FileProblem::NOT_REGULAR_FILE: return "not a regular file";
    case FileProblem::NOT_A_FOLDER: return "not a folder";
    case FileProblem::UNREADABLE: return "cannot be read";
    }
    return "cannot be read";
}

} // namespace qm::platform
