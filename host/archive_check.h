// The start-up check of "data.rar", shared by the saver, the hack and quillmark-render: everything
// the scene shows comes from it, so a missing or broken archive is told once, before anything is
// loaded.
#pragma once
#include <string>

namespace qm {

// True when "data.rar" in the current directory can be read as an archive. Otherwise message
// holds one clear explanation that names the folder where it was looked for and the reason.
bool dataArchiveReadable(std::string& message);
// The same for the folder named by "Path", which the entry point made the current directory:
// a folder that is missing, unreadable or no folder at all is named, with the reason, before
// data.rar in it is looked at.
bool dataArchiveReadableIn(const char* folder, std::string& message);

}
