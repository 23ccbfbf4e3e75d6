// What every build of the audio module shares, whatever the system's output: reading a sample's
// bytes from memory or a file, decoding OGG Vorbis into 16-bit frames, recognising identical
// bytes loaded again, and the attribute ranges of the entry points.
#pragma once
#include "audio/audio_module_api.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qm::audio_module {

// Channel handles carry this bit; sample handles never do.
constexpr uint32_t CHANNEL_TAG = 0x80000000u;
// Playback rates are kept within these bounds (Hz).
constexpr uint32_t MIN_FREQUENCY = 100;
constexpr uint32_t MAX_FREQUENCY = 1000000;
// The mixing rates BASS_Init accepts (Hz).
constexpr uint32_t MIN_MIX_FREQUENCY = 8000;
constexpr uint32_t MAX_MIX_FREQUENCY = 192000;
constexpr float SPEED_OF_SOUND = 343.3f;   // metres per second

// A decoded sound: interleaved 16-bit frames of one or two channels.
struct DecodedSound {
    std::vector<int16_t> pcm;
    uint32_t rate = 0;
    int channels = 0;
};

// The encoded bytes a sound was made from, to recognise the same bytes loaded again.
struct SoundKey {
    uint64_t hash = 0;
    bool mono = false;
    std::vector<uint8_t> bytes;

    bool matches(uint64_t otherHash, bool otherMono, const uint8_t* data, size_t size) const;
};

uint64_t hashBytes(const uint8_t* data, size_t size);

// Bytes that did not decode, by hash and size: never tried again, and not kept in memory.
// Loading the same refused member again (54 engine samples share three members) costs nothing.
struct RefusedSamples {
    std::vector<std::pair<uint64_t, size_t>> entries;

    bool contains(uint64_t hash, size_t size) const;
    void add(uint64_t hash, size_t size) { entries.emplace_back(hash, size); }
    void clear() { entries.clear(); }
};

// The bytes BASS_SampleLoad names: `length` bytes from `offset` of the memory at `file`, or of the
// file named by `file` (length 0: to its end). `data`/`size` point into the caller's memory or
// into `storage`. Returns QM_AUDIO_OK or the error code to report.
int32_t sampleBytes(int32_t memory, const void* file, uint64_t offset, uint32_t length,
                    std::vector<uint8_t>& storage, const uint8_t*& data, size_t& size);

// Decodes a whole OGG Vorbis stream; `toMono` mixes stereo down (3D sounds are mono). False for
// data that is not OGG Vorbis, a stream that changes its layout midway, or one that would decode
// to more than five minutes or 64 MiB.
bool decodeVorbis(const uint8_t* data, size_t size, bool toMono, DecodedSound& out);

// BASS_ChannelSetAttributes' frequency for a channel whose sample plays at `sampleRate` (0 or
// less: the sample's own rate), and its volume and pan clamped to their ranges.
uint32_t channelFrequency(int32_t requested, uint32_t sampleRate);
uint32_t channelVolume(int32_t requested);
int32_t channelPan(int32_t requested);

} // namespace qm::audio_module
