/*
 * Checks that the data archive can be read before anything is loaded. When it cannot, builds one
 * message that names the folder searched and the reason. dataArchiveReadableIn first checks the
 * folder named by "Path" and otherwise defers to dataArchiveReadable, which probes the archive in
 * the current directory and gives each probe result its own text.
 */
#include "host/archive_check.h"
#include "assets/archive_probe.h"
#include "assets/asset_stream.h"
#include "host/settings.h"
#include "platform/file_check.h"
#include "platform/process.h"

namespace qm {
namespace {

std::string setPathAdvice()
{
    return "set \"Path\" in " + settingsFilePath() + " to the folder that holds data.rar";
}

} // namespace

bool dataArchiveReadable(std::string& message)
{
    platform::FileProblem problem = platform::FileProblem::NONE;
    const ArchiveProbe probe = probeArchive(AssetStream::ARCHIVE_NAME, &problem);
    if (probe == ArchiveProbe::READABLE) return true;
    std::string folder = platform::currentDirectory();
    // An empty directory name is replaced by words, so the message never shows a blank folder.
    if (folder.empty()) folder = "the current folder";
    const std::string archive = std::string(AssetStream::ARCHIVE_NAME) + " in " + folder;
    switch (probe) {
    // A missing archive gets its own complete text and returns early, skipping the shared ending.
    // When the folder is "/", the command names "/data.rar" rather than "//data.rar".
    case ArchiveProbe::MISSING:
        // The default artwork can always be made again: say how.
        message = "There is no " + archive + ". Quillmark draws everything from this file: make one with "
                  "quillmark-mkdata (\"quillmark-mkdata " + (folder == "/" ? "" : folder) + "/data.rar\" makes the "
                  "default artwork), reinstall Quillmark, or " + setPathAdvice() + ".";
        return false;
    case ArchiveProbe::CANNOT_OPEN:
        message = "The file " + archive + " cannot be read (" + platform::fileProblemText(problem) + ").";
        break;
    case ArchiveProbe::NOT_AN_ARCHIVE:
        message = "The file " + archive + " is not a RAR archive.";
        break;
    // Any other probe result is reported as a damaged or incomplete archive.
    default:
        message = "The file " + archive + " is damaged or incomplete.";
        break;
    }
    // The shared ending for the cannot-open, not-an-archive and damaged cases.
    message += " Quillmark draws everything from this file: reinstall Quillmark, or " + setPathAdvice() + ".";
    return false;
}

bool dataArchiveReadableIn(const char* folder, std::string& message)
{
    // No "Path" at all: the current directory stayed as the caller left it.
    if (!folder || !*folder) return dataArchiveReadable(message);
    const platform::FileProblem problem = platform::folderProblem(folder);
    // A usable folder leads on to the archive check in the current directory, which the entry
    // point already made this folder.
    if (problem == platform::FileProblem::NONE) return dataArchiveReadable(message);
    message = "Quillmark looks for data.rar in the folder " + std::string(folder) + " named by \"Path\", but that folder ";
    switch (problem) {
    case platform::FileProblem::MISSING: message += "does not exist."; break;
    case platform::FileProblem::PERMISSION_DENIED: message += "cannot be read (permission denied)."; break;
    case platform::FileProblem::NOT_A_FOLDER: message += "is not a folder."; break;
    default: message += "cannot be read."; break;
    }
    // This ending also offers removing the "Path" line, since the folder itself is the problem.
    message += " Set \"Path\" in " + settingsFilePath() +
               " to the folder that holds data.rar, or remove that line to use the program's own folder.";
    return false;
}

} // namespace qm
