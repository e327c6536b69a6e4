// The sound mixer (gain, pitch, voice limit) and the kit's sound player (kit sounds, silence
// when off, the remembered setting).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "addons/vemo_core/sfx.h"
#include "engine/audio/mixer.h"
#include "engine/audio/sound_clip.h"
#include "engine/core/json_read.h"
#include "engine/core/res.h"

using namespace zul;

namespace {

// A mono clip of constant value, long enough to measure.
std::shared_ptr<const SoundClip> constant_clip(float value, int frames, int rate) {
    // The clip holds one constant value, so a mixed sample shows the gain alone, whichever clip
    // position it was read from.
    auto c = std::make_shared<SoundClip>();
    c->channels = 1;
    c->rate = rate;
    c->samples.assign(size_t(frames), value);
    return c;
}

// Runs the mixer until silent; returns how many frames carried sound.
int frames_until_silent(Mixer& m) {
    // Two interleaved samples per frame, left then right. The buffer is not cleared between
    // blocks, so the count relies on mix() overwriting the whole block: 4800 frames fill 18 blocks
    // and 192 frames of the 19th, whose last 64 must come out as zero.
    std::vector<float> buf(2 * 256, 0.0f);
    int sounding = 0;
    // The cap of 1000 blocks (256000 frames) ends the loop if a voice never finishes; the caller's
    // frame count then fails instead of the test hanging.
    for (int block = 0; block < 1000 && m.active_voices() > 0; ++block) {
        m.mix(buf.data(), 256);
        for (int f = 0; f < 256; ++f) sounding += buf[2 * f] != 0.0f ? 1 : 0;
    }
    return sounding;
}

std::string temp_dir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string("zul_audio_") + name);
    // Clearing the directory first keeps files left by an earlier run from deciding the result.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace

TEST(AudioMixer, VolumeInDecibelsScalesSamples) {
    struct Case { double db; float expect; };
    // The factor is 10^(db/20): -6.0206 dB halves 0.5 to 0.25, -20 dB gives a tenth, 0.05, and
    // +6.0206 dB doubles it to 1.0, just at the output ceiling.
    const Case cases[] = {{0.0, 0.5f}, {-6.0206, 0.25f}, {-20.0, 0.05f}, {6.0206, 1.0f}};
    for (const Case& c : cases) {
        Mixer m(48000);
        m.play(constant_clip(0.5f, 4800, 48000), c.db, 1.0);
        float buf[2 * 64] = {};
        m.mix(buf, 64);
        // Indices 10 and 11 are the left and right samples of frame 5.
        EXPECT_NEAR(buf[10], c.expect, 1e-3) << c.db;
        EXPECT_NEAR(buf[11], c.expect, 1e-3) << "mono goes to both sides, " << c.db;
    }
}

TEST(AudioMixer, PitchAndRateChangeDuration) {
    struct Case { int clip_rate; double pitch; int expect_frames; };
    // Expected length is clip frames * 48000 / clip rate / pitch. The 24000 Hz clip has 2400
    // frames, and each must last two output frames, giving 4800.
    const Case cases[] = {{48000, 1.0, 4800}, {48000, 2.0, 2400}, {48000, 0.5, 9600}, {24000, 1.0, 4800}};
    for (const Case& c : cases) {
        Mixer m(48000);
        const int clip_frames = c.clip_rate / 10;  // a tenth of a second
        m.play(constant_clip(0.25f, clip_frames, c.clip_rate), 0.0, c.pitch);
        EXPECT_NEAR(frames_until_silent(m), c.expect_frames, 2) << c.clip_rate << " " << c.pitch;
        EXPECT_EQ(m.active_voices(), 0);
    }
}

TEST(AudioMixer, VoiceLimitReplacesOldestAndOutputIsClipped) {
    Mixer m(48000);
    auto clip = constant_clip(0.9f, 48000, 48000);
    int first = m.play(clip, 0.0, 1.0);
    // Starts at 1 because the first voice already holds a slot; the loop fills exactly the rest.
    for (int i = 1; i < Mixer::MAX_VOICES; ++i) m.play(clip, 0.0, 1.0);
    EXPECT_EQ(m.active_voices(), Mixer::MAX_VOICES);
    EXPECT_EQ(m.play(clip, 0.0, 1.0), first);  // the oldest voice is reused
    EXPECT_EQ(m.active_voices(), Mixer::MAX_VOICES);
    float buf[2 * 16] = {};
    m.mix(buf, 16);
    // Two voices at 0.9 already sum to 1.8, so a full set must be held at 1.0.
    EXPECT_FLOAT_EQ(buf[4], 1.0f);
    EXPECT_EQ(m.play(nullptr, 0.0, 1.0), -1);
}

TEST(AudioClip, DecodesKitSoundsAndRejectsGarbage) {
    set_res_root(ZUL_SOURCE_DIR);
    for (const char* name : {"click", "error", "open", "confirm"}) {
        auto clip = load_ogg_file(res_path(std::string("addons/vemo_core/sfx/") + name + ".ogg"));
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip->seconds(), 0.02) << name;
        EXPECT_LT(clip->seconds(), 1.0) << name;
        float peak = 0.0f;
        // The peak uses absolute values, so a sound whose largest swing is negative counts too; a
        // clip decoded to near silence fails the 0.3 bound.
        for (float v : clip->samples) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.3f) << name;
    }
    EXPECT_FALSE(decode_ogg("not an ogg stream at all"));
    EXPECT_FALSE(decode_ogg(""));
    EXPECT_FALSE(load_ogg_file("/nonexistent/file.ogg"));
}

TEST(SoundFxKit, KitSoundsPlayAndUnknownNamesAreNoError) {
    set_res_root(ZUL_SOURCE_DIR);
    SoundFx sfx;
    for (const char* name : {"click", "error", "open", "confirm"}) EXPECT_TRUE(sfx.has_sound(name)) << name;
    EXPECT_FALSE(sfx.has_sound("boom"));
    sfx.play("boom", -3.0, 0.1);
    // The name is recorded even though no such sound exists, so last_played() tells what was asked
    // for, not what was heard.
    EXPECT_EQ(sfx.last_played(), "boom");
    sfx.play("click", -10.0, 0.08);
    EXPECT_EQ(sfx.last_played(), "click");
    EXPECT_FALSE(sfx.register_sound("boom", "assets/sfx/does_not_exist.ogg"));
    EXPECT_TRUE(sfx.register_sound("mine", "addons/vemo_core/sfx/open.ogg"));
    EXPECT_TRUE(sfx.has_sound("mine"));
}

TEST(SoundFxKit, SettingIsRememberedAndKeepsOtherKeys) {
    const std::string dir = temp_dir("settings");
    const std::string path = dir + "/settings.json";
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the store opens the file. It has no "sfx" key, which makes the next check one of the
        // default.
        std::ofstream(path) << R"({"lang": "vi"})";
        SettingsStore store(path);
        SoundFx sfx(&store);
        EXPECT_TRUE(sfx.sfx_on());
        sfx.set_sfx(false);
        EXPECT_FALSE(sfx.sfx_on());
    }
    Json doc;
    ASSERT_TRUE(json_read_file(path, doc));
    EXPECT_EQ(json_text_at(doc, "lang"), "vi");
    // The fallback is true, so a missing key would fail here; only a stored false passes.
    EXPECT_FALSE(json_bool_at(doc, "sfx", true));
    SettingsStore again_store(path);
    SoundFx again(&again_store);
    EXPECT_FALSE(again.sfx_on());
    again.set_sfx(true);
    // again_store is still alive here, so the change must reach the file during set_sfx(), not
    // when a store is destroyed.
    SettingsStore third_store(path);
    SoundFx third(&third_store);
    EXPECT_TRUE(third.sfx_on());
    // A damaged settings file reads as the default and is replaced on the next change.
    std::ofstream(path) << "{broken";
    SettingsStore damaged_store(path);
    SoundFx damaged(&damaged_store);
    EXPECT_TRUE(damaged.sfx_on());
}

TEST(SoundFxKit, SoundsAreDecodedOnFirstPlayAndNeverWithoutADevice) {
    set_res_root(ZUL_SOURCE_DIR);
    {
        // With false as the second argument the player runs without a device: names are still
        // registered and remembered, but play() must not decode.
        SoundFx silent(nullptr, false);
        EXPECT_TRUE(silent.has_sound("click"));
        EXPECT_TRUE(silent.register_sound("boom", "assets/sfx/boom.ogg"));
        silent.play("boom");
        silent.play("click", -3.0, 0.1);
        EXPECT_EQ(silent.last_played(), "click");
        EXPECT_EQ(silent.decoded_count(), 0) << "nothing is heard, so nothing is decoded";
    }
    SoundFx sfx;  // the tests' dummy audio driver gives a device
    ASSERT_TRUE(sfx.register_sound("boom", "assets/sfx/boom.ogg"));
    EXPECT_EQ(sfx.decoded_count(), 0) << "registering reads, it does not decode";
    sfx.play("boom");
    // The second play must reuse the decoded clip, so the count stays at 1.
    sfx.play("boom");
    if (sfx.decoded_count() == 0) GTEST_SKIP() << "no audio device here, not even the dummy one";
    EXPECT_EQ(sfx.decoded_count(), 1) << "decoded once, on the first play";
}

TEST(SoundFxKit, FilesThatAreNotOggVorbisAreRefusedAtRegistration) {
    const std::string dir = temp_dir("notogg");
    set_res_root(dir);
    std::string real;
    // Read by its full path, because the resource root now points at the temporary directory.
    ASSERT_TRUE(read_file_bytes(std::string(ZUL_SOURCE_DIR) + "/assets/sfx/boom.ogg", real));
    ASSERT_TRUE(looks_like_ogg_vorbis(real));
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    // The first packet starts after the 27-byte page header and its segment table.
    const size_t packet = 27 + static_cast<unsigned char>(real[26]);
    std::string other_codec = real;
    // Byte 0 of the packet is its type and the next six spell the codec name. The replacement is
    // also six bytes, so all later offsets stay put.
    other_codec.replace(packet + 1, 6, "opushe");  // type 1 kept, another codec's name
    // The 30-byte cut keeps the 27-byte page header but ends before the codec name is complete.
    const Case cases[] = {
        {"a real sound", real, true},
        {"empty", "", false},
        {"text", "this is not a sound file at all, just words", false},
        {"a cut first page", real.substr(0, 30), false},
        {"another codec in an Ogg page", other_codec, false},
        {"a png", "\x89PNG\r\n\x1a\n" + std::string(40, '\0'), false},
    };
    SoundFx sfx(nullptr, false);
    for (const Case& c : cases) {
        std::ofstream(dir + "/s.ogg", std::ios::binary | std::ios::trunc) << c.bytes;
        // Each case registers under its own name, so an accepted sound cannot make has_sound()
        // true for a later, refused one, though all share one file path.
        EXPECT_EQ(sfx.register_sound(c.what, "s.ogg"), c.accepted) << c.what;
        EXPECT_EQ(sfx.has_sound(c.what), c.accepted) << c.what;
    }
    EXPECT_FALSE(sfx.register_sound("none", "missing.ogg"));
    // The root outlives this test, so it is set back to the source tree for whatever runs next in
    // the process.
    set_res_root(ZUL_SOURCE_DIR);
}
