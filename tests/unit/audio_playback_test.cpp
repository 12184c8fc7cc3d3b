// Playback control: choosing channels, playing effects and music, the music
// queue, synchronised starts and cross-fades, channel effects, volumes,
// lengths, progress and deleting sounds.
#include <gtest/gtest.h>

#include <cmath>

#include <SDL.h>

#include "audio/audio.h"
#include "audio/playback.h"
#include "core/time.h"
#include "audio_fixture.h"

namespace audio_test {

namespace {

class Playback : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // Effects of 4, 6 and 8 frames, music of 10 and 3 frames.
        for (const auto& [name, frames] : {std::pair{"four", 4}, {"six", 6}, {"eight", 8}})
            ASSERT_EQ(quiet_sfx(write(std::string(name) + ".wav", ramp_wav(frames, 100)), name), name);
        ASSERT_EQ(quiet_music(write("ten.wav", ramp_wav(10, 1000)), "ten"), "ten");
        ASSERT_EQ(quiet_music(write("three.wav", ramp_wav(3, 2000)), "three"), "three");
    }

    // A 48000 Hz stereo WAV whose frame i is (base + i, base + i).
    static std::string ramp_wav(int frames, int base) {
        std::vector<int16_t> samples;
        for (int i = 0; i < frames; ++i) samples.insert(samples.end(), {int16_t(base + i), int16_t(base + i)});
        return wav_16(2, 48000, samples);
    }

    static Channel& channel(int number) { return mixer().channels[number]; }

    // Runs the calls and gives their log lines.
    template <typename Calls>
    static std::vector<std::string> log_of(Calls calls) {
        return logged(calls);
    }
};

const uint64_t frame = uint64_t(1) << 32;

}  // namespace

TEST_F(Playback, AutomaticChoiceTakesTheFirstIdleChannel) {
    EXPECT_EQ(play_sfx("four", automatic_channel), 0);
    EXPECT_EQ(play_sfx("four", automatic_channel), 1);
    channel(2).music = true;  // a silent music channel is not idle
    EXPECT_EQ(play_sfx("four", automatic_channel), 3);
    EXPECT_EQ(play_sfx("four", 7), 7);
    EXPECT_EQ(play_sfx("four", 16), -1);
    EXPECT_EQ(play_sfx("four", 127), -1);
    EXPECT_EQ(play_sfx("four", -128), 4);
}

TEST_F(Playback, WhenEveryChannelIsBusyTheEffectClosestToItsEndGives) {
    for (int i = 0; i < channel_count; ++i) ASSERT_EQ(play_sfx("eight", int8_t(i)), i);
    for (int i = 0; i < channel_count; ++i) channel(i).position = frame * 2;
    channel(9).position = frame * 6;
    channel(12).position = frame * 6;  // a tie: the lower number
    EXPECT_EQ(play_sfx("four", automatic_channel), 9);
    // A music channel that plays is never taken, even closest to its end.
    channel(3).music = true;
    channel(3).position = frame * 7;
    EXPECT_EQ(pick_channel(automatic_channel), 12);
    // A music channel that only fades in (no current sound) is taken at once.
    channel(14) = Channel{};
    channel(14).music = true;
    EXPECT_EQ(pick_channel(automatic_channel), 14);
    for (int i = 0; i < channel_count; ++i) {
        channel(i).music = true;
        channel(i).current = find_music("ten");
    }
    EXPECT_EQ(play_sfx("four", automatic_channel), -1);
}

TEST_F(Playback, PlayingAnEffectSetsTheChannelAndKeepsItsOtherFields) {
    Channel& c = channel(5);
    c = Channel{nullptr, true, 3 * frame, 0x20000, 40, 10, true, 77, 0, 0, find_music("ten"), find_music("three")};
    EXPECT_EQ(play_sfx("six", 5), 5);
    EXPECT_EQ(c.current, find_sfx("six"));
    EXPECT_FALSE(c.music);
    EXPECT_EQ(c.position, 0u);
    EXPECT_EQ(c.speed, normal_step);
    EXPECT_EQ(c.pan, 0);
    EXPECT_EQ(c.volume, full_volume);
    EXPECT_TRUE(c.loop);
    EXPECT_EQ(c.fade, 77u);
    EXPECT_EQ(c.next, find_music("ten"));
    EXPECT_EQ(c.queued, find_music("three"));
}

TEST_F(Playback, UnknownNamesWarnAndPlayNothing) {
    int result = 0;
    EXPECT_EQ(log_of([&] { result = play_sfx("nope", 0); }),
              (std::vector<std::string>{" !! Tried to play inexistant sfx 'nope'."}));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(log_of([&] { result = play_music("nope", 0, false, 0, no_sync, 0); }),
              (std::vector<std::string>{" !! Tried to play inexistant music 'nope'."}));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(log_of([&] { result = play_sfx_ex("nope", 0, 0, 0, 1); }), std::vector<std::string>{});
    EXPECT_EQ(result, -1);  // volume 0 is refused before the name is looked at
    EXPECT_EQ(channel(0).current, nullptr);
}

TEST_F(Playback, PlaySfxExConvertsItsValues) {
    const struct {
        double volume, pan, speed;
        int result;
        uint8_t stored_volume;
        int8_t stored_pan;
        uint32_t stored_speed;
    } cases[] = {
        {1, 0, 1, 0, 128, 0, 0x10000},
        {0.5, -1, 0.5, 0, 64, -127, 0x8000},
        {2, -2, 70000, 0, 128, -127, 0xFFFF0000},
        {0.3, 0.5, 1.5, 0, 38, 63, 0x18000},
        {0.999, 1, 65535, 0, 127, 127, 0xFFFF0000},
        {1, 1.5, 2, 0, 128, 127, 0x20000},
        {0, 0, 1, -1, 0, 0, 0},
        {-1, 0, 1, -1, 0, 0, 0},
        {1, 0, 0, -1, 0, 0, 0},
        {1, 0, -2, -1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        channel(0) = Channel{};
        EXPECT_EQ(play_sfx_ex("four", 0, c.volume, c.pan, c.speed), c.result) << c.volume << " " << c.speed;
        if (c.result < 0) {
            EXPECT_EQ(channel(0).current, nullptr);
            continue;
        }
        EXPECT_EQ(channel(0).volume, c.stored_volume) << c.volume;
        EXPECT_EQ(channel(0).pan, c.stored_pan) << c.pan;
        EXPECT_EQ(channel(0).speed, c.stored_speed) << c.speed;
    }
}

TEST_F(Playback, EffectValueConversions) {
    const struct {
        double value;
        uint8_t volume;
        int8_t pan;
        uint32_t speed;
    } cases[] = {
        {-5, 0, -127, 0},    {-1, 0, -127, 0},     {-0.5, 0, -63, 0},   {0, 0, 0, 0},
        {0.3, 38, 38, 19660}, {1, 128, 127, 0x10000}, {1.01, 128, 127, 66191}, {70000, 128, 127, 0xFFFF0000},
        {NAN, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(effect_volume(c.value), c.volume) << c.value;
        EXPECT_EQ(pan_value(c.value), c.pan) << c.value;
        EXPECT_EQ(effect_speed(c.value), c.speed) << c.value;
    }
    const struct {
        double seconds;
        uint32_t ms;
    } fades[] = {{0, 0},      {0.0004, 0},  {0.0006, 1},  {1.2344, 1234}, {1.2346, 1235},
                  {1.25, 1250}, {-1, 0},      {NAN, 0},      {1e12, UINT32_MAX}};
    for (const auto& f : fades) EXPECT_EQ(fade_milliseconds(f.seconds), f.ms) << f.seconds;
}

TEST_F(Playback, MusicOnANewChannelResetsItsEffectsAndKeepsThemOnAMusicChannel) {
    channel(3) = Channel{};
    channel(3).speed = 0x20000;
    channel(3).pan = 20;
    channel(3).volume = 5;
    EXPECT_EQ(play_music("ten", 3, true, 0, no_sync, 0), 3);
    EXPECT_EQ(channel(3).speed, normal_step);
    EXPECT_EQ(channel(3).volume, full_volume);
    EXPECT_EQ(channel(3).pan, 0);
    EXPECT_TRUE(channel(3).music);
    EXPECT_TRUE(channel(3).loop);
    EXPECT_EQ(channel(3).current, find_music("ten"));
    channel(3).speed = 0x8000;
    channel(3).queued = find_music("three");
    EXPECT_EQ(play_music("three", 3, false, 0, no_sync, 0), 3);
    EXPECT_EQ(channel(3).speed, 0x8000u);
    EXPECT_EQ(channel(3).queued, nullptr);
    EXPECT_FALSE(channel(3).loop);
    EXPECT_EQ(channel(3).current, find_music("three"));
}

TEST_F(Playback, MusicOnAnEffectChannelStopsTheEffect) {
    play_sfx("six", 2);
    EXPECT_EQ(play_music("", 2, false, 0, no_sync, 0), 2);
    EXPECT_EQ(channel(2).current, nullptr);
    EXPECT_TRUE(channel(2).music);
    // And an effect on a music channel makes it an effect channel again.
    play_sfx("six", 2);
    EXPECT_FALSE(channel(2).music);
}

TEST_F(Playback, StartOffsetsAndSyncPositionsWrapIntoTheMusic) {
    const double frame_seconds = 1.0 / 48000;
    // A start 13 frames in wraps to frame 3 of ten.
    play_music("ten", 0, false, 0, no_sync, 13.25 * frame_seconds);
    EXPECT_EQ(channel(0).position >> 32, 3u);
    // Sync 255: a different music goes on from the channel's own position, wrapped.
    channel(0).position = 7 * frame + 5;
    play_music("three", 0, false, 0, sync_own_channel, 0);
    EXPECT_EQ(channel(0).position, frame + 5);
    // Sync with another channel: its position plus the start.
    channel(1) = Channel{find_music("ten"), true, 4 * frame};
    play_music("ten", 5, false, 0, 1, 2 * frame_seconds + frame_seconds / 4);
    EXPECT_EQ(channel(5).position >> 32, 6u);
    // ... its fading-in position while it cross-fades.
    channel(1).fade = 100;
    channel(1).next = find_music("three");
    channel(1).next_position = 2 * frame;
    play_music("ten", 5, false, 0, 1, 0);
    EXPECT_EQ(channel(5).position, 2 * frame);
    // An idle channel to follow: the start is dropped too.
    play_music("ten", 5, false, 0, 9, 5 * frame_seconds);
    EXPECT_EQ(channel(5).position, 0u);
}

TEST_F(Playback, ACrossFadeStartsByTheClockAndAnEmptyNameFadesOut) {
    play_music("ten", 4, false, 0, no_sync, 0);
    clock_now = 5000;
    EXPECT_EQ(play_music("three", 4, true, 0.25, no_sync, 0), 4);
    EXPECT_EQ(channel(4).current, find_music("ten"));
    EXPECT_EQ(channel(4).next, find_music("three"));
    EXPECT_EQ(channel(4).fade, 250u);
    EXPECT_EQ(channel(4).fade_start, 5000u);
    EXPECT_EQ(channel(4).next_position, 0u);
    EXPECT_EQ(play_music("", 4, false, 1, 255, 3), 4);
    EXPECT_EQ(channel(4).next, nullptr);
    EXPECT_EQ(channel(4).next_position, 0u);
    EXPECT_EQ(channel(4).fade, 1000u);
    // Without a fade, an empty name silences the channel at once.
    EXPECT_EQ(play_music("", 4, false, 0, no_sync, 0), 4);
    EXPECT_EQ(channel(4).current, nullptr);
    EXPECT_TRUE(channel(4).music);
}

TEST_F(Playback, QueueingFollowsTheMusicOrStartsIt) {
    int result = 0;
    EXPECT_EQ(log_of([&] { result = queue_music("ten", 16, true); }),
              (std::vector<std::string>{" !! nxtmusic call failed: 16 is not a valid channel."}));
    EXPECT_EQ(result, -1);

    // No music anywhere: it plays at once, never looping.
    EXPECT_EQ(queue_music("ten", automatic_channel, true), 0);
    EXPECT_EQ(channel(0).current, find_music("ten"));
    EXPECT_FALSE(channel(0).loop);
    // A channel that is no music channel plays it at once too.
    play_sfx("four", 6);
    EXPECT_EQ(queue_music("three", 6, true), 6);
    EXPECT_TRUE(channel(6).music);
    EXPECT_FALSE(channel(6).loop);

    // On a music channel it is queued; queueing again replaces it, its loop flag wins.
    EXPECT_EQ(queue_music("three", automatic_channel, false), 0);
    EXPECT_EQ(queue_music("ten", 0, true), 0);
    EXPECT_EQ(channel(0).queued, find_music("ten"));
    EXPECT_EQ(channel(0).current, find_music("ten"));
    EXPECT_TRUE(channel(0).loop);
    EXPECT_EQ(log_of([&] { result = queue_music("nope", 0, true); }),
              (std::vector<std::string>{" !! Tried to play inexistant music 'nope'."}));
    EXPECT_EQ(result, -1);
}

TEST_F(Playback, ChannelEffectsOnOneChannelOrAList) {
    set_channel_param(ChannelParam::pan, std::vector<uint32_t>{0, 3, 20, 0xFFFFFFFF}, -1);
    EXPECT_EQ(channel(0).pan, -127);
    EXPECT_EQ(channel(3).pan, -127);
    EXPECT_EQ(channel(1).pan, 0);
    set_channel_param(ChannelParam::volume, 15, 0.5);
    EXPECT_EQ(channel(15).volume, 64);
    set_channel_param(ChannelParam::volume, 16, 0.5);
    set_channel_param(ChannelParam::speed, 2, 0.25);
    EXPECT_EQ(channel(2).speed, 0x4000u);
    set_channel_param(ChannelParam::speed, std::vector<uint32_t>{2, 4}, 0);
    EXPECT_EQ(channel(2).speed, 0u);
    EXPECT_EQ(channel(4).speed, 0u);
}

TEST_F(Playback, GlobalAndOwnVolumes) {
    set_sfx_volume(0.3);
    EXPECT_EQ(get_sfx_volume(), 38 / 128.0);
    set_music_volume(5);
    EXPECT_EQ(get_music_volume(), 1.0);
    set_music_volume(-1);
    EXPECT_EQ(get_music_volume(), 0.0);

    // A sound's own volume changes every channel that plays it, at once.
    set_sfx_volume(1);
    play_sfx("eight", 0);
    play_sfx("eight", 1);
    set_channel_param(ChannelParam::pan, 1, 1);  // right only
    set_named_sfx_volume(0.5, "eight");
    set_named_sfx_volume(0.5, "nope");  // silently ignored
    EXPECT_EQ(find_sfx("eight")->volume, 64);
    const std::vector<int16_t> out = mix_frames(1);
    EXPECT_EQ(out[0], 50);        // channel 0 alone on the left: 100 x 64 / 128
    EXPECT_EQ(out[1], 50 + 50);   // both on the right
    set_named_music_volume(2, "ten");
    EXPECT_EQ(find_music("ten")->volume, full_volume);
}

TEST_F(Playback, LengthsAndProgress) {
    EXPECT_DOUBLE_EQ(sfx_length("six"), 6 / 48000.0);
    EXPECT_DOUBLE_EQ(music_length("ten"), 10 / 48000.0);
    double length = 1;
    EXPECT_EQ(log_of([&] { length = sfx_length("nope"); }),
              (std::vector<std::string>{" !! Sfx 'nope' doesn't exist."}));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(log_of([&] { length = music_length("nope"); }),
              (std::vector<std::string>{" !! Music 'nope' doesn't exist."}));
    EXPECT_EQ(length, 0);

    EXPECT_EQ(channel_progress(0), 0);
    EXPECT_EQ(channel_progress(16), 0);
    EXPECT_EQ(channel_progress(uint32_t(-1)), 0);
    play_music("ten", 0, false, 0, no_sync, 0);
    channel(0).position = 4 * frame + frame / 2;
    clock_now = 500;
    mixer().last_mix_ticks = 497;
    EXPECT_DOUBLE_EQ(channel_progress(0), 4.5 / 48000 + 0.003);
    // A fade-in on a channel without current music reports the fading-in music.
    channel(1) = Channel{};
    channel(1).music = true;
    channel(1).next = find_music("three");
    channel(1).next_position = 2 * frame;
    channel(1).speed = 0;
    EXPECT_DOUBLE_EQ(channel_progress(1), 2 / 48000.0);
}

// Every run starts the game clock again, and a mix from before that restart
// must not make the progress read just after it run backwards.
TEST_F(Playback, ProgressIsNeverNegativeAcrossARestartOfTheGameClock) {
    time_restart();
    // A game clock that has moved on (generous: a busy machine may stall).
    for (const Uint64 end = SDL_GetTicks64() + 20000; get_time() < 0.05 && SDL_GetTicks64() < end;) SDL_Delay(1);
    ASSERT_GE(get_time(), 0.05);
    ASSERT_EQ(play_sfx("six", 3), 3);
    mix_frames(4);
    ASSERT_EQ(channel(3).position, 4 * frame);
    time_restart();
    const double played = 4 / 48000.0;
    EXPECT_GE(channel_progress(3), played);
    EXPECT_DOUBLE_EQ(channel_progress(3), played) << "no time has passed on the mixer's clock since the mix";
    // Time since the mix counts at the channel's speed.
    clock_now += 10;
    EXPECT_DOUBLE_EQ(channel_progress(3), played + 0.010);
    channel(3).speed = normal_step / 2;
    EXPECT_DOUBLE_EQ(channel_progress(3), played + 0.005);
}

TEST_F(Playback, DeletingSilencesAndForgetsTheSound) {
    play_sfx("six", 3);
    channel(7).music = true;
    channel(7).current = find_music("ten");
    EXPECT_EQ(log_of([] { delete_sfx("six"); }),
              (std::vector<std::string>{"  . Replacing music currently playing."}));
    EXPECT_EQ(find_sfx("six"), nullptr);
    EXPECT_EQ(channel(3).current, nullptr);
    EXPECT_EQ(log_of([] { delete_music("ten"); }),
              (std::vector<std::string>{"  . Replacing music currently playing."}));
    EXPECT_EQ(channel(7).current, nullptr);
    EXPECT_EQ(log_of([] { delete_sfx("six"); }),
              (std::vector<std::string>{" !! Tried to unload inexistant sfx 'six'."}));
    EXPECT_EQ(log_of([] { delete_music("ten"); }),
              (std::vector<std::string>{" !! Tried to unload inexistant music 'ten'."}));
}

TEST_F(Playback, StoppingChannels) {
    play_sfx("six", 0);
    play_music("ten", 1, true, 0, no_sync, 0);
    play_music("ten", 2, true, 1, no_sync, 0);
    channel(2).queued = find_music("three");
    stop_music_channels();
    EXPECT_EQ(channel(0).current, find_sfx("six"));
    for (const int i : {1, 2}) {
        EXPECT_FALSE(channel(i).music);
        EXPECT_EQ(channel(i).current, nullptr);
        EXPECT_EQ(channel(i).next, nullptr);
        EXPECT_EQ(channel(i).queued, nullptr);
    }
    play_music("ten", 1, true, 0, no_sync, 0);
    stop_all_channels();
    EXPECT_EQ(channel(0).current, nullptr);
    EXPECT_FALSE(channel(1).music);
    EXPECT_NE(find_sfx("six"), nullptr);  // sounds stay loaded
}

}  // namespace audio_test
