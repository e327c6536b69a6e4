/*
 * Turns Ogg Vorbis bytes into shared float clips. Loading a file reads it whole and passes the
 * bytes to the memory decoder, which asks stb_vorbis for 16-bit PCM and rescales it. The signature
 * test stands apart: the decoder does not call it, so callers choose whether to probe first.
 */
#include "engine/audio/sound_clip.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace zul {

std::shared_ptr<const SoundClip> decode_ogg(const std::string& bytes) {
    // The 1 GiB cap also keeps the size within the int that stb_vorbis takes.
    if (bytes.empty() || bytes.size() > size_t(1) << 30) return nullptr;
    int channels = 0;
    int rate = 0;
    short* pcm = nullptr;
    const int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                int(bytes.size()), &channels, &rate, &pcm);
    if (frames < 0 || pcm == nullptr || channels < 1 || channels > 2 || rate <= 0) {
        // stb_vorbis allocates pcm with malloc and leaves it to the caller, so both exits free it;
        // freeing null is harmless.
        std::free(pcm);
        return nullptr;
    }
    auto clip = std::make_shared<SoundClip>();
    clip->channels = channels;
    clip->rate = rate;
    clip->samples.resize(size_t(frames) * size_t(channels));
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
    for (size_t i = 0; i < clip->samples.size(); ++i) clip->samples[i] = float(pcm[i]) / 32768.0f;
    std::free(pcm);
    return clip;
}

std::shared_ptr<const SoundClip> load_ogg_file(const std::string& path) {
    std::string bytes;
    if (!read_file_bytes(path, bytes)) return nullptr;
    return decode_ogg(bytes);
}

bool looks_like_ogg_vorbis(const std::string& bytes) {
    // Page header: "OggS", version, type, granule (8), serial (4), sequence (4), checksum (4),
    // segment count, then the segment table; the first packet follows it.
    constexpr size_t HEADER = 27;
    if (bytes.size() < HEADER || bytes.compare(0, 4, "OggS") != 0 || bytes[4] != 0) return false;
    // The cast keeps a segment count above 127 from turning negative where char is signed. With
    // one segment the packet starts at 27 + 1 = 28, so the test needs 35 bytes.
    const size_t packet = HEADER + static_cast<unsigned char>(bytes[26]);
    if (bytes.size() < packet + 7) return false;
    return bytes[packet] == 1 && bytes.compare(packet + 1, 6, "vorbis") == 0;
}

}  // namespace zul
