/*
 * Classifies an archive path before anything is loaded from it. It stats the path, reads the first
 * seven bytes and checks them for a RAR marker, then lists every member and checks that their
 * headers and packed data could fit in the file's size. Operating-system errors are passed back
 * through osError, and missing-path errors become MISSING.
 */
#include "assets/archive_probe.h"
#include "assets/archive_reader.h"
#include "assets/archive_walk.h"
#include "assets/rar20_format.h"
#include "platform/file_status.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace qm {
namespace {

constexpr uint64_t MARKER_AND_MAIN_HEADER = 7 + rar20::MAIN_HEADER_SIZE;

ArchiveProbe failOpen(int error, int* osError)
{
    if (osError) *osError = error;
    // ENOTDIR means some part of the path is not a directory, so nothing exists there either.
    // Every other error, including the EISDIR passed in for a directory, is CANNOT_OPEN.
    return error == ENOENT || error == ENOTDIR ? ArchiveProbe::MISSING : ArchiveProbe::CANNOT_OPEN;
}

// The least the members' headers and data take; a shorter file was cut off.
uint64_t leastArchiveSize(const std::vector<ArchiveMemberInfo>& members)
{
    uint64_t size = MARKER_AND_MAIN_HEADER;
    // This is a lower bound. Extra header fields and non-file blocks are not counted. For example,
    // two members with names of 8 and 10 bytes and packed sizes of 100 and 50 need
    // MARKER_AND_MAIN_HEADER + 2 * FILE_HEADER_SIZE + 168 bytes.
    for (const ArchiveMemberInfo& m : members) size += rar20::FILE_HEADER_SIZE + m.name.size() + m.packedSize;
    return size;
}

} // namespace

ArchiveProbe probeArchive(const char* path, int* osError)
{
    if (osError) *osError = 0;
    platform::FileStatus info;
    if (const int error = platform::fileStatus(path, info)) return failOpen(error, osError);
    if (info.directory) return failOpen(EISDIR, osError);
    FILE* file = std::fopen(path, "rb");
    if (!file) return failOpen(errno, osError);
    uint8_t marker[7] = {};
    size_t got = std::fread(marker, 1, sizeof marker, file);
    // errno is read before fclose, which could change it.
    int readError = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (readError) return failOpen(readError, osError);
    if (got < sizeof marker || !archive_walk::isMarker(marker)) return ArchiveProbe::NOT_AN_ARCHIVE;
    std::vector<ArchiveMemberInfo> members;
    if (!ArchiveReader::listMembers(path, &members, nullptr) || members.empty()) return ArchiveProbe::DAMAGED;
    if (leastArchiveSize(members) > info.size) return ArchiveProbe::DAMAGED;
    return ArchiveProbe::READABLE;
}

} // namespace qm
