#include "assets/archive_probe.h"
#include "assets/archive_reader.h"
#include "assets/archive_walk.h"
#include "assets/rar20_format.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace qm {
namespace {

constexpr uint64_t MARKER_AND_MAIN_HEADER = 7 + rar20::MAIN_HEADER_SIZE;

ArchiveProbe failOpen(platform::FileProblem reason, platform::FileProblem* problem)
{
    if (problem) *problem = reason;
    return reason == platform::FileProblem::MISSING ? ArchiveProbe::MISSING : ArchiveProbe::CANNOT_OPEN;
}

// The least the members' headers and data take; a shorter file was cut off.
uint64_t leastArchiveSize(const std::vector<ArchiveMemberInfo>& members)
{
    uint64_t size = MARKER_AND_MAIN_HEADER;
    for (const ArchiveMemberInfo& m : members) size += rar20::FILE_HEADER_SIZE + m.name.size() + m.packedSize;
    return size;
}

} // namespace

ArchiveProbe probeArchive(const char* path, platform::FileProblem* problem)
{
    if (problem) *problem = platform::FileProblem::NONE;
    platform::FileProblem reason = platform::FileProblem::NONE;
    FILE* file = platform::openRegularFile(path, &reason);
    if (!file) return failOpen(reason, problem);
    uint8_t marker[7] = {};
    size_t got = std::fread(marker, 1, sizeof marker, file);
    const bool readError = std::ferror(file) != 0;
    std::fseek(file, 0, SEEK_END);
    const long fileSize = std::ftell(file);
    std::fclose(file);
    if (readError || fileSize < 0) return failOpen(platform::FileProblem::UNREADABLE, problem);
    if (got < sizeof marker || !archive_walk::isMarker(marker)) return ArchiveProbe::NOT_AN_ARCHIVE;
    std::vector<ArchiveMemberInfo> members;
    if (!ArchiveReader::listMembers(path, &members, nullptr) || members.empty()) return ArchiveProbe::DAMAGED;
    if (leastArchiveSize(members) > uint64_t(fileSize)) return ArchiveProbe::DAMAGED;
    return ArchiveProbe::READABLE;
}

} // namespace qm
