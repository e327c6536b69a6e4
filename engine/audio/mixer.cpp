/*
 * Keeps sounds in a fixed table of voices and sums them into interleaved stereo floats. play()
 * fills a slot, mix() moves each voice forward and empties its slot at the clip's end, and a slot
 * without a clip counts as free. play(), stop_all() and active_voices() touch the table between
 * _lock() and _unlock(); mix() takes no lock itself.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zul {

Mixer::Mixer(int output_rate) : _rate(output_rate > 0 ? output_rate : DEFAULT_RATE) {}

Mixer::~Mixer() { close_device(); }

double Mixer::db_to_gain(double db) {
    // Minus infinity is silence; plus infinity and NaN fall back to unchanged volume.
    if (!std::isfinite(db)) return db < 0 ? 0.0 : 1.0;
    return std::pow(10.0, std::clamp(db, -120.0, 24.0) / 20.0);
}

int Mixer::play(std::shared_ptr<const SoundClip> clip, double volume_db, double pitch) {
    if (!clip || clip->frames() <= 0 || clip->rate <= 0) return -1;
    if (!std::isfinite(pitch) || pitch <= 0.0) pitch = 1.0;
    pitch = std::clamp(pitch, 0.125, 8.0);
    _lock();
    int slot = -1;
    for (int i = 0; i < MAX_VOICES; ++i) {
        if (!_voices[i].clip) {
            slot = i;
            break;
        }
    }
    // Start numbers only grow, so the smallest marks the oldest voice.
    if (slot < 0) {
        slot = 0;
        for (int i = 1; i < MAX_VOICES; ++i)
            if (_voices[i].started < _voices[slot].started) slot = i;
    }
    Voice& v = _voices[slot];
    // Must precede the move, which empties clip. A 44100 Hz clip at 48000 Hz output and pitch 2
    // steps 1.8375 frames.
    v.step = double(clip->rate) / double(_rate) * pitch;
    v.clip = std::move(clip);
    v.pos = 0.0;
    v.gain = float(db_to_gain(volume_db));
    v.started = ++_started;
    _unlock();
    return slot;
}

void Mixer::stop_all() {
    _lock();
    for (Voice& v : _voices) v.clip.reset();
    _unlock();
}

int Mixer::active_voices() const {
    _lock();
    int n = 0;
    for (const Voice& v : _voices) n += v.clip ? 1 : 0;
    _unlock();
    return n;
}

void Mixer::mix(float* out, int frames) {
    if (out == nullptr || frames <= 0) return;
    std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
    for (Voice& v : _voices) {
        if (!v.clip) continue;
        const SoundClip& c = *v.clip;
        const int64_t n = c.frames();
        const int ch = c.channels;
        const float* s = c.samples.data();
        for (int f = 0; f < frames; ++f) {
            const int64_t i0 = int64_t(v.pos);
            if (i0 >= n) break;
            // The last frame has no successor, so it blends with itself instead of reading past
            // the samples.
            const int64_t i1 = std::min(i0 + 1, n - 1);
            const float t = float(v.pos - double(i0));
            const float l0 = s[i0 * ch];
            const float l1 = s[i1 * ch];
            const float left = l0 + (l1 - l0) * t;
            float right = left;
            if (ch == 2) {
                const float r0 = s[i0 * ch + 1];
                const float r1 = s[i1 * ch + 1];
                right = r0 + (r1 - r0) * t;
            }
            out[2 * f] += left * v.gain;
            out[2 * f + 1] += right * v.gain;
            v.pos += v.step;
        }
        // Dropping the clip here frees the slot for play().
        if (int64_t(v.pos) >= n) v.clip.reset();
    }
    // Many loud voices at once would wrap around in the device; clip instead.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace zul
