#include "engine/audio/sound_clip.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace zul {

std::shared_ptr<const SoundClip> decode_ogg(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > size_t(1) << 30) return nullptr;
    int channels = 0;
    int rate = 0;
    short* pcm = nullptr;
    const int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                int(bytes.size()), &channels, &rate, &pcm);
    if (frames < 0 || pcm == nullptr || channels < 1 || channels > 2 || rate <= 0) {
        std::free(pcm);
        return nullptr;
    }
    auto clip = std::make_shared<SoundClip>();
    clip->channels = channels;
    clip->rate = rate;
    clip->samples.resize(size_t(frames) * size_t(channels));
    for (size_t i = 0; i < clip->samples.size(); ++i) clip->samples[i] = float(pcm[i]) / 32768.0f;
    std::free(pcm);
    return clip;
}

std::shared_ptr<const SoundClip> load_ogg_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream buf;
    buf << in.rdbuf();
    return decode_ogg(buf.str());
}

}  // namespace zul
