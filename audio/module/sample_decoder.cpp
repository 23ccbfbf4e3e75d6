// The system-independent part of the audio module: sample bytes, OGG Vorbis decoding through
// libvorbisfile reading from memory, the content key of a decoded sound, attribute ranges.
#include "audio/module/sample_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qm::audio_module {
namespace {

// A sample is at most this long and this large once decoded: an engine loop or the music needs a
// few seconds to a few minutes. Longer streams are refused with nothing played.
constexpr double MAX_DECODED_SECONDS = 300.0;
constexpr size_t MAX_DECODED_BYTES = size_t(64) << 20;
constexpr size_t MAX_FILE_BYTES = size_t(1) << 30;

// libvorbisfile reads the OGG data from this memory view.
struct MemoryFile {
    const uint8_t* data;
    size_t size;
    size_t position;
};

size_t readMemory(void* out, size_t size, size_t count, void* source)
{
    MemoryFile& f = *static_cast<MemoryFile*>(source);
    if (size == 0) return 0;
    size_t items = std::min(count, (f.size - f.position) / size);
    std::memcpy(out, f.data + f.position, items * size);
    f.position += items * size;
    return items;
}

int seekMemory(void* source, ogg_int64_t offset, int whence)
{
    MemoryFile& f = *static_cast<MemoryFile*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(f.position) : ogg_int64_t(f.size);
    ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(f.size)) return -1;
    f.position = size_t(target);
    return 0;
}

long tellMemory(void* source)
{
    return long(static_cast<MemoryFile*>(source)->position);
}

// The most 16-bit values a sample of this rate and layout may decode to.
size_t decodedValueLimit(uint32_t rate, int channels)
{
    const size_t byLength = size_t(MAX_DECODED_SECONDS * double(rate)) * size_t(channels);
    return std::min(byLength, MAX_DECODED_BYTES / sizeof(int16_t));
}

} // namespace

bool SoundKey::matches(uint64_t otherHash, bool otherMono, const uint8_t* data, size_t size) const
{
    return hash == otherHash && mono == otherMono && bytes.size() == size &&
           std::memcmp(bytes.data(), data, size) == 0;
}

// FNV-style, eight bytes a step: every sample load hashes its whole member (54 engine loads of
// members that may be megabytes long), so this runs at memory speed.
uint64_t hashBytes(const uint8_t* data, size_t size)
{
    constexpr uint64_t PRIME = 1099511628211ull;
    uint64_t h = 1469598103934665603ull ^ uint64_t(size);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * PRIME;
        h ^= h >> 29;
    }
    for (; i < size; ++i) h = (h ^ data[i]) * PRIME;
    return h;
}

bool RefusedSamples::contains(uint64_t hash, size_t size) const
{
    for (const auto& [refusedHash, refusedSize] : entries)
        if (refusedHash == hash && refusedSize == size) return true;
    return false;
}

int32_t sampleBytes(int32_t memory, const void* file, uint64_t offset, uint32_t length,
                    std::vector<uint8_t>& storage, const uint8_t*& data, size_t& size)
{
    if (memory) {
        if (length == 0) return QM_AUDIO_ERROR_ILLEGAL;
        data = static_cast<const uint8_t*>(file) + offset;
        size = length;
        return QM_AUDIO_OK;
    }
    FILE* f = std::fopen(static_cast<const char*>(file), "rb");
    if (!f) return QM_AUDIO_ERROR_FORMAT;
    bool ok = std::fseek(f, long(offset), SEEK_SET) == 0;
    uint8_t chunk[65536];
    size_t got = 0;
    while (ok && (got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        const size_t want = length ? std::min<size_t>(got, length - storage.size()) : got;
        storage.insert(storage.end(), chunk, chunk + want);
        if (length && storage.size() >= length) break;
        if (storage.size() > MAX_FILE_BYTES) ok = false;
    }
    std::fclose(f);
    if (!ok || storage.empty()) return QM_AUDIO_ERROR_FORMAT;
    data = storage.data();
    size = storage.size();
    return QM_AUDIO_OK;
}

bool decodeVorbis(const uint8_t* data, size_t size, bool toMono, DecodedSound& out)
{
    std::vector<int16_t>& pcm = out.pcm;
    pcm.clear();
    MemoryFile file{data, size, 0};
    ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    OggVorbis_File vf;
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return false;
    const vorbis_info* info = ov_info(&vf, -1);
    bool ok = info && info->channels >= 1 && info->channels <= 2 && info->rate >= 1000 &&
              info->rate <= 192000;
    uint32_t rate = 0;
    int channels = 0;
    if (ok) {
        rate = uint32_t(info->rate);
        channels = info->channels;
        const size_t limit = decodedValueLimit(rate, channels);
        // The length the stream declares, when it declares one: a long one is refused before any
        // decoding. A stream that declares less than it holds is still stopped at the limit.
        const ogg_int64_t declared = ov_pcm_total(&vf, -1);
        if (declared > 0 && uint64_t(declared) * uint64_t(channels) > limit) ok = false;
        else if (declared > 0) pcm.reserve(size_t(declared) * size_t(channels));
        char chunk[8192];
        int section = 0;
        while (ok) {
            long got = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &section);
            if (got == OV_HOLE) continue;
            if (got < 0) { ok = false; break; }
            if (got == 0) break;
            const vorbis_info* now = ov_info(&vf, section);
            if (!now || now->channels != channels || uint32_t(now->rate) != rate) { ok = false; break; }
            const size_t values = size_t(got) / 2;
            if (pcm.size() + values > limit) { ok = false; break; }
            const size_t at = pcm.size();
            pcm.resize(at + values);
            std::memcpy(pcm.data() + at, chunk, values * 2);
        }
        ok = ok && !pcm.empty();
    }
    ov_clear(&vf);
    if (!ok) return false;
    if (toMono && channels == 2) {
        const size_t frames = pcm.size() / 2;
        for (size_t i = 0; i < frames; ++i)
            pcm[i] = int16_t((int32_t(pcm[2 * i]) + int32_t(pcm[2 * i + 1])) / 2);
        pcm.resize(frames);
        channels = 1;
    }
    out.rate = rate;
    out.channels = channels;
    return true;
}

uint32_t channelFrequency(int32_t requested, uint32_t sampleRate)
{
    return requested <= 0 ? sampleRate
                          : std::clamp<uint32_t>(uint32_t(requested), MIN_FREQUENCY, MAX_FREQUENCY);
}

uint32_t channelVolume(int32_t requested)
{
    return uint32_t(std::clamp(requested, 0, 100));
}

int32_t channelPan(int32_t requested)
{
    return std::clamp(requested, -100, 100);
}

} // namespace qm::audio_module
