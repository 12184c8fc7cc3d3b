// The output device through SDL's disk driver: start-up and shutdown, the
// game's lock, and that replacing or deleting a sound always ends with the
// lock released so the device keeps pulling frames.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "audio/audio.h"
#include "audio/playback.h"
#include "audio_fixture.h"
#include "lua/bind.h"
#include "lua/host.h"

namespace audio_test {

namespace {

std::string missing_path;

// Replaces a sound with a file that does not exist, from inside Lua: the
// missing file is an error raised as a Lua error through this frame.
int replace_with_missing(lua_State*) {
    load_sfx(missing_path, "s", 1.0, false);
    return 0;
}

class AudioOutput : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // The device mixes in its own time: on the real clock, which also
        // tells one mix from the next.
        set_mixer_clock(nullptr);
        output = (dir / "out.raw").string();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        start_lines = logged([] { init_audio(1.0, 1.0); });
    }
    void TearDown() override {
        logged([] { shutdown_audio(); });
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        AudioTest::TearDown();
    }

    static uint32_t mix_time() {
        AudioChange change;
        return mixer().last_mix_ticks;
    }

    // Read under the lock: the device's thread moves the channels.
    static bool channel_playing(int channel) {
        AudioChange change;
        return mixer().channels[channel].current != nullptr;
    }

    // The device pulls frames: the mixer runs again, on a busy machine
    // within 20 seconds.
    static bool device_pulls() {
        const uint32_t before = mix_time();
        for (const Uint64 end = SDL_GetTicks64() + 20000; SDL_GetTicks64() < end;) {
            SDL_Delay(10);
            if (mix_time() != before) return true;
        }
        return false;
    }

    std::string output;
    std::vector<std::string> start_lines;
};

}  // namespace

TEST_F(AudioOutput, StartsPullingAndShutsDown) {
    // The disk driver has no default device to ask about, but it lists the
    // one it opens.
    EXPECT_EQ(start_lines, (std::vector<std::string>{"  . Successfully opened audio device 'System audio output device'.",
                                                     "  . Audio system initialized."}));
    EXPECT_FALSE(audio_lock_held());
    EXPECT_TRUE(device_pulls());
    quiet_sfx(write("a.wav", wav_16(2, 48000, {1, 1})), "a");
    EXPECT_EQ(logged([] { shutdown_audio(); }), (std::vector<std::string>{"  . Audio system shut down."}));
    EXPECT_TRUE(audio_lock_held());
    EXPECT_EQ(find_sfx("a"), nullptr);
}

TEST_F(AudioOutput, TheGamesLockIsNotCounted) {
    lock_audio();
    EXPECT_TRUE(audio_lock_held());
    lock_audio();
    unlock_audio();
    EXPECT_FALSE(audio_lock_held());
    EXPECT_TRUE(device_pulls());
    unlock_audio();
    EXPECT_FALSE(audio_lock_held());
}

TEST_F(AudioOutput, ThePlayedSoundReachesTheOutputExactly) {
    std::vector<int16_t> samples;
    for (int i = 0; i < 4000; ++i) samples.insert(samples.end(), {int16_t(i * 7 - 14000), int16_t(9000 - i * 3)});
    quiet_sfx(write("p.wav", wav_16(2, 48000, samples)), "p");
    ASSERT_EQ(play_sfx("p", 0), 0);
    for (const Uint64 end = SDL_GetTicks64() + 20000; SDL_GetTicks64() < end && channel_playing(0);) SDL_Delay(10);
    logged([] { shutdown_audio(); });
    const std::string raw = read_bytes(output);
    std::vector<int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    EXPECT_NE(std::search(out.begin(), out.end(), samples.begin(), samples.end()), out.end())
        << "the sound's samples are not in the " << out.size() / 2 << " output frames";
}

TEST_F(AudioOutput, ReplacingOrDeletingEndsTheGamesHoldOnEveryPath) {
    const std::string good = write("g.wav", wav_16(2, 48000, {1, 1, 2, 2}));
    const std::string bad = write("b.wav", "RIFF no wave here");
    missing_path = (dir / "missing.wav").string();
    quiet_sfx(good, "s");

    const struct {
        const char* what;
        std::function<void()> change;
    } paths[] = {
        {"replacing a playing sound", [&] { play_sfx("s", 0); quiet_sfx(good, "s"); }},
        {"replacing an idle sound", [&] { quiet_sfx(good, "s"); }},
        {"a replacement that fails", [&] { play_sfx("s", 0); quiet_sfx(bad, "s"); }},
        {"replacing an emptied record", [&] { quiet_sfx(good, "s"); }},
        {"a replacement left by a Lua error", [&] {
             play_sfx("s", 0);
             logged([] {
                 create_lua_state();
                 lua_register(lua_host_state(), "replace_with_missing", bound<replace_with_missing>);
                 EXPECT_NE(run_lua_string("replace_with_missing()"), 0);
                 close_lua_state();
                 forget_run_state();
             });
         }},
        {"deleting a playing sound", [&] { quiet_sfx(good, "s"); play_sfx("s", 0); logged([] { delete_sfx("s"); }); }},
        {"deleting an idle sound", [&] { quiet_sfx(good, "s"); logged([] { delete_sfx("s"); }); }},
    };
    for (const auto& path : paths) {
        lock_audio();
        ASSERT_TRUE(audio_lock_held());
        path.change();
        EXPECT_FALSE(audio_lock_held()) << path.what;
        EXPECT_TRUE(device_pulls()) << path.what;
    }
    // A first load under a new name is no replacement: the game's hold stays.
    lock_audio();
    quiet_sfx(good, "new");
    EXPECT_TRUE(audio_lock_held());
    unlock_audio();
}

TEST_F(AudioOutput, ChangesWhileTheGameHoldsTheLockWaitForIt) {
    quiet_sfx(write("h.wav", wav_16(2, 48000, std::vector<int16_t>(96000, 1000))), "h");
    lock_audio();
    play_sfx("h", 0);
    const uint32_t held = mixer().last_mix_ticks;
    SDL_Delay(100);
    EXPECT_EQ(mixer().last_mix_ticks, held);  // the device waits for the hold
    EXPECT_EQ(mixer().channels[0].position, 0u);
    unlock_audio();
    EXPECT_TRUE(device_pulls());
}

// The main thread changes what plays while the device's thread mixes it:
// sounds started, restarted with their parameters, replaced, deleted and
// stopped, music faded in and queued, until the device has mixed through
// many of the changes. The thread-sanitizer build checks every access.
TEST_F(AudioOutput, MainThreadChangesWhileTheDeviceMixes) {
    const std::string short_sound = write("a.wav", wav_16(2, 48000, std::vector<int16_t>(2000, 3000)));
    const std::string long_sound = write("m.wav", wav_16(2, 48000, std::vector<int16_t>(48000, -2000)));
    quiet_sfx(long_sound, "m");
    logged([&] { load_music(long_sound, "tune", 1.0, false); });
    int mixes_seen = 0;
    uint32_t last = mix_time();
    for (int round = 0; round < 3000 && mixes_seen < 40; ++round) {
        quiet_sfx(short_sound, "a");
        logged([&] {
            play_sfx("a", int8_t(round % 16));
            play_sfx_ex("m", -1, 0.5 + (round % 5) * 0.1, (round % 3) - 1.0, 0.5 + (round % 4) * 0.5);
            if (round % 7 == 0) play_music("tune", int8_t(round % 4), true, 0.01, 0, 1.0);
            if (round % 11 == 0) queue_music("tune", int8_t(round % 4), false);
            set_channel_param(ChannelParam(round % 3), uint32_t(round % 16), 0.25 * (round % 4));
            if (round % 13 == 0) delete_sfx("a");
            if (round % 17 == 0) stop_all_channels();
        });
        const uint32_t now = mix_time();
        if (now != last) ++mixes_seen;
        last = now;
        if (round % 8 == 0) SDL_Delay(1);
    }
    EXPECT_GE(mixes_seen, 1) << "the device never mixed while the changes went on";
    EXPECT_TRUE(device_pulls());
}

}  // namespace audio_test
