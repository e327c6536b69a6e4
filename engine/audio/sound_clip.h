// A decoded sound: interleaved float samples in [-1, 1] with their channel count and rate.
// Sounds are decoded once (Ogg Vorbis through stb_vorbis) and then shared by every voice that
// plays them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/res.h"  // read_file_bytes

namespace zul {

struct SoundClip {
    int channels = 0;        // 1 (mono) or 2 (stereo)
    int rate = 0;            // frames per second
    std::vector<float> samples;  // interleaved, channels * frames values

    int64_t frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
    double seconds() const { return rate > 0 ? double(frames()) / rate : 0.0; }
};

// Decodes Ogg Vorbis bytes; null when they are not a readable stream (or have more than two
// channels, which no sound of ours has).
std::shared_ptr<const SoundClip> decode_ogg(const std::string& bytes);
// Reads and decodes an Ogg Vorbis file by its full path; null when unreadable.
std::shared_ptr<const SoundClip> load_ogg_file(const std::string& path);
// A cheap test of the first page without decoding: an Ogg page ("OggS", version 0) whose first
// packet is a Vorbis identification header (type 1, "vorbis"). Decoding may still fail later on
// a damaged body.
bool looks_like_ogg_vorbis(const std::string& bytes);

}  // namespace zul
