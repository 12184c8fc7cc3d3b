// The mixer's exact output: soft clip, volumes and pan, speed, the end of
// sound effects, music loops and the queue, cross-fades, and the end rules
// that run after a sound was replaced. Expected samples are worked out from
// the integer rules, step by step, independently of the mixer's code.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/mixer.h"
#include "audio_fixture.h"

namespace audio_test {

namespace {

// One side of one channel, the rules applied one after the other: sound
// volume, channel and global volume (two formulas), then pan.
int32_t scaled_side(int32_t sample, int sound_volume, int channel_volume, int global, int pan, bool left) {
    // The right shift rounds toward minus infinity, not toward zero, so small negative samples
    // lose less than positive ones: -7 at sound volume 50 is -350 >> 7 = -3, while 7 gives 2.
    int32_t x = (sample * sound_volume) >> 7;
    // A channel volume of 128 or more counts as full and drops out of the product, so 200 sounds
    // like 128. Below that, both volumes share one shift by 14, which rounds once where two shifts
    // by 7 would round twice. With volumes 100, 77 and 90, the sample 12345 becomes 9644 above and
    // 4079 here.
    x = channel_volume < 128 ? (x * channel_volume * global) >> 14 : (x * global) >> 7;
    // Pan only weakens the side it moves away from. Pan 0 skips both lines, so a centred sound
    // keeps its full level instead of 127/128 of it.
    if (left && pan > 0) x = ((127 - pan) * x) >> 7;
    if (!left && pan < 0) x = ((pan + 127) * x) >> 7;
    return x;
}

// A sound whose frame i holds (left, right) = (base + i, -(base + i)).
std::vector<int16_t> ramp(int frames, int base = 100) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        // The value names its frame and the sign names its side, so a wrong position or swapped
        // channels shows up in the output.
        samples.push_back(int16_t(base + i));
        samples.push_back(int16_t(-(base + i)));
    }
    return samples;
}

// With the same values in each frame, the output depends only on levels and fades, not on the
// position reached.
std::vector<int16_t> constant(int frames, int16_t left, int16_t right) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(left);
        samples.push_back(right);
    }
    return samples;
}

Channel& channel(int number) { return mixer().channels[number]; }

// Sets only the sound and the volume. Position, speed, pan and the music flag stay as they were,
// so a test that reuses a channel resets it with Channel{} first. The channel stores the sound's
// address, so the sound must outlive the mixing.
void play_effect(int number, const Sound& sound, uint8_t volume = full_volume) {
    channel(number).current = &sound;
    channel(number).volume = volume;
}

// Leaves the position, the queue and the fade fields alone; tests that need them set them after
// this call.
void play_music_on(int number, const Sound& sound, bool loop = false) {
    channel(number).current = &sound;
    channel(number).music = true;
    channel(number).volume = full_volume;
    channel(number).loop = loop;
}

class Mixer : public AudioTest {};

}  // namespace

// Sums up to 28672 either way pass unchanged. The larger expected values fit 32768 - 4096 x 4096 /
// (|sum| - 24576) in integer division, with the sign put back: 40960 gives 32768 - 1024 = 31744.
// The last two sums are sixteen channels at 32767 and at -32768, the extremes that full-scale
// input can reach.
TEST_F(Mixer, SoftClipKeepsTheMiddleAndBendsTheEnds) {
    const struct {
        int32_t sum;
        int16_t out;
    } cases[] = {
        {0, 0}, {28672, 28672}, {28673, 28673}, {32768, 30720}, {40960, 31744}, {-28672, -28672},
        {-28673, -28673}, {-32768, -30720}, {-40960, -31744}, {524272, 32735}, {-524288, -32735},
    };
    for (const auto& c : cases) EXPECT_EQ(soft_clip(c.sum), c.out) << "sum " << c.sum;
}

TEST_F(Mixer, VolumesAndPanFollowTheIntegerRules) {
    const struct {
        int sound_volume, channel_volume, global, pan;
    } cases[] = {
        {128, 128, 128, 0},  {64, 128, 128, 0},  {128, 64, 128, 0},   {128, 128, 38, 0},  {100, 77, 90, 0},
        {128, 200, 128, 0},  {128, 128, 128, -127}, {128, 128, 128, 127}, {128, 128, 128, 1}, {128, 128, 128, -1},
        {50, 127, 127, -60}, {128, 0, 128, 0},  {0, 128, 128, 33},
    };
    // Small and negative samples expose the rounding of the shifts, and the full-scale pair
    // reaches the soft clip.
    const int16_t sample_pairs[][2] = {{1280, -1280}, {12345, -7}, {-32768, 32767}, {3, -3}};
    for (const auto& c : cases) {
        for (const auto& pair : sample_pairs) {
            std::vector<int16_t> samples = constant(1, pair[0], pair[1]);
            Sound sound = sound_over(samples, uint8_t(c.sound_volume));
            // The one-frame sound of the pass before ended and left its position past the end, and
            // its pan is still set. Without this reset the next sound would not start at its first
            // frame.
            channel(0) = Channel{};
            play_effect(0, sound, uint8_t(c.channel_volume));
            channel(0).pan = int8_t(c.pan);
            // The channel is not marked as music, so the effects volume is the global volume that
            // applies.
            mixer().sfx_volume = uint8_t(c.global);
            const std::vector<int16_t> out = mix_frames(1);
            const int32_t left = scaled_side(pair[0], c.sound_volume, c.channel_volume, c.global, c.pan, true);
            const int32_t right = scaled_side(pair[1], c.sound_volume, c.channel_volume, c.global, c.pan, false);
            // With a single channel playing, the sum is just its scaled sample, but the clip still
            // counts: -32768 at full volumes comes out as -30720.
            EXPECT_EQ(out[0], soft_clip(left)) << "case " << c.sound_volume << "/" << c.channel_volume << "/"
                                                 << c.global << "/" << c.pan << " sample " << pair[0];
            EXPECT_EQ(out[1], soft_clip(right)) << "case " << c.sound_volume << "/" << c.channel_volume << "/"
                                                  << c.global << "/" << c.pan << " sample " << pair[1];
        }
    }
}

TEST_F(Mixer, PanExtremesAsTheRulesSayThem) {
    std::vector<int16_t> samples = constant(1, 1280, 1280);
    Sound sound = sound_over(samples);
    play_effect(0, sound);
    // The right side is scaled by (-127 + 127) / 128, which is exactly zero, and the left is
    // untouched.
    channel(0).pan = -127;
    EXPECT_EQ(mix_frames(1), (std::vector<int16_t>{1280, 0}));
    channel(0) = Channel{};
    play_effect(0, sound);
    channel(0).pan = 1;
    EXPECT_EQ(mix_frames(1), (std::vector<int16_t>{1260, 1280}));  // 126/128 of the left
}

TEST_F(Mixer, MusicUsesTheMusicVolumeAndEffectsTheEffectsVolume) {
    std::vector<int16_t> samples = constant(4, 1000, 1000);
    Sound sound = sound_over(samples);
    play_effect(0, sound);
    play_music_on(1, sound);
    mixer().sfx_volume = 64;
    mixer().music_volume = 32;
    // The music flag alone picks the global volume: 1000 x 64 / 128 for the effect plus 1000 x 32
    // / 128 for the music. The sum stays far below the clip's knee, so it comes out unchanged.
    EXPECT_EQ(mix_frames(1)[0], 500 + 250);
}

TEST_F(Mixer, SixteenFullScaleChannelsStayInsideTheClip) {
    std::vector<int16_t> high = constant(1, 32767, -32768);
    Sound sound = sound_over(high);
    // The left sides add up to 524272 and the right to -524288, far outside 16 bits, so the sum
    // needs a wider type and may be clipped only once all channels are in.
    for (int i = 0; i < channel_count; ++i) play_effect(i, sound);
    EXPECT_EQ(mix_frames(1), (std::vector<int16_t>{32735, -32735}));
}

TEST_F(Mixer, SpeedStepsThroughTheSoundAndEndsWhereTheRulesSay) {
    const uint32_t speeds[] = {0x8000, 0x10000, 0x18000, 0x20000, 0x4000, 0x12345, 0x30000};
    std::vector<int16_t> samples = ramp(10);
    for (const uint32_t speed : speeds) {
        Sound sound = sound_over(samples);
        channel(0) = Channel{};
        play_effect(0, sound);
        channel(0).speed = speed;
        // The reference: read the frame, advance by step x speed in 32.32,
        // end once the frame index reaches the frame count.
        std::vector<int> expected;
        // The upper 32 bits are the frame index and the lower 32 the fraction. At speed 0x18000
        // each step is 1.5 frames, so frames 0, 1, 3, 4, 6, 7 and 9 are heard, and the next
        // position, 10.5, ends the sound.
        uint64_t position = 0;
        while (true) {
            // The fraction is dropped, not used to blend neighbouring frames.
            expected.push_back(100 + int(position >> 32));
            position += uint64_t(normal_step) * speed;
            // Tested after the frame was taken, so the first frame is heard at any speed.
            if ((position >> 32) >= 10) break;
        }
        const size_t played = expected.size();
        // Three frames of silence at the end catch a sound that plays on too long.
        expected.resize(played + 3, 0);
        EXPECT_EQ(lefts(mix_frames(int(expected.size()))), expected) << "speed " << std::hex << speed;
        EXPECT_EQ(channel(0).current, nullptr);
    }
}

TEST_F(Mixer, SpeedZeroPausesAndKeepsThePosition) {
    std::vector<int16_t> samples = ramp(10);
    Sound sound = sound_over(samples);
    play_effect(0, sound);
    EXPECT_EQ(lefts(mix_frames(2)), (std::vector<int>{100, 101}));
    channel(0).speed = 0;
    // A paused channel gives silence and does not hold its last sample.
    EXPECT_EQ(lefts(mix_frames(3)), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(channel(0).position, uint64_t(2) << 32);
    channel(0).speed = normal_step;
    EXPECT_EQ(lefts(mix_frames(2)), (std::vector<int>{102, 103}));
}

TEST_F(Mixer, AnEffectEndsAtItsEndWhateverItsLoopFlag) {
    std::vector<int16_t> samples = ramp(3);
    Sound sound = sound_over(samples);
    play_effect(0, sound);
    channel(0).loop = true;
    EXPECT_EQ(lefts(mix_frames(5)), (std::vector<int>{100, 101, 102, 0, 0}));
    EXPECT_EQ(channel(0).current, nullptr);
    // Whoever starts another sound on this channel has to set the position back to zero.
    EXPECT_EQ(channel(0).position, uint64_t(3) << 32);  // not reset
}

TEST_F(Mixer, LongSoundsCrossBlocksAndCallbacksWithoutASeam) {
    std::vector<int16_t> samples = ramp(1500, -700);
    Sound sound = sound_over(samples);
    play_effect(3, sound);
    channel(3).speed = 0xC000;  // 0.75: a fraction carried across blocks
    std::vector<int> got;
    // The sizes sit just below, at and just above 256, then well beyond it. They add up to 2369
    // frames; at 0.75 the 1500-frame sound lasts 2000, so the last 369 check the silence after its
    // end.
    for (const int frames : {1, 255, 256, 257, 700, 900}) {
        const std::vector<int> part = lefts(mix_frames(frames));
        got.insert(got.end(), part.begin(), part.end());
    }
    uint64_t position = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const int want = (position >> 32) < 1500 ? -700 + int(position >> 32) : 0;
        // An assertion that stops the test, since one slipped frame would make almost all later
        // ones fail too.
        ASSERT_EQ(got[i], want) << "frame " << i;
        // The reference position stands still once the sound is over, so the remaining frames
        // expect silence.
        if ((position >> 32) < 1500) position += uint64_t(normal_step) * 0xC000;
    }
}

TEST_F(Mixer, BytesPastTheLastWholeFrameAreZero) {
    std::vector<int16_t> samples = constant(4, 5000, 6000);
    Sound sound = sound_over(samples);
    play_effect(0, sound);
    uint8_t buffer[11];
    std::memset(buffer, 0xAB, sizeof buffer);
    // Ten bytes hold two whole frames of four bytes and two left over. The sound has four frames,
    // so the zeros at the end are not just the sound running out.
    mix_audio(buffer, 10);
    int16_t first[4];
    std::memcpy(first, buffer, 8);
    EXPECT_EQ(first[0], 5000);
    EXPECT_EQ(first[3], 6000);
    EXPECT_EQ(buffer[8], 0);
    EXPECT_EQ(buffer[9], 0);
    EXPECT_EQ(buffer[10], 0xAB);  // beyond the byte count: untouched
}

TEST_F(Mixer, MusicLoopsQueuesAndEnds) {
    std::vector<int16_t> a_samples = ramp(2, 100), b_samples = ramp(3, 200);
    Sound a = sound_over(a_samples), b = sound_over(b_samples);

    play_music_on(0, a, true);
    // The loop restarts inside a single mix, with no silent frame between the last and the first
    // sample.
    EXPECT_EQ(lefts(mix_frames(5)), (std::vector<int>{100, 101, 100, 101, 100}));
    EXPECT_TRUE(channel(0).music);

    // The queue wins over the loop, and the loop then applies to the queued music.
    channel(0) = Channel{};
    play_music_on(0, a, true);
    channel(0).queued = &b;
    EXPECT_EQ(lefts(mix_frames(8)), (std::vector<int>{100, 101, 200, 201, 202, 200, 201, 202}));
    EXPECT_EQ(channel(0).queued, nullptr);

    channel(0) = Channel{};
    play_music_on(0, a, false);
    EXPECT_EQ(lefts(mix_frames(4)), (std::vector<int>{100, 101, 0, 0}));
    // Music that ends with neither loop nor queue gives up the music flag as well as the sound.
    EXPECT_FALSE(channel(0).music);
    EXPECT_EQ(channel(0).current, nullptr);
}

// The flag falls when music ends, not merely because nothing is playing: this channel never had a
// sound to end.
TEST_F(Mixer, ASilentMusicChannelAddsNothingAndStaysMusic) {
    channel(4).music = true;
    channel(4).volume = full_volume;
    EXPECT_EQ(lefts(mix_frames(3)), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(channel(4).music);
}

TEST_F(Mixer, CrossFadeMovesFromCurrentToNextByTheClock) {
    std::vector<int16_t> c_samples = constant(100, 1000, 0), n_samples = constant(100, 3000, -7);
    Sound current = sound_over(c_samples), next = sound_over(n_samples);
    play_music_on(0, current);
    channel(0).next = &next;
    channel(0).fade = 10;
    channel(0).fade_start = 100;
    clock_now = 104;
    // c + ((n - c) x elapsed) / fade, truncated toward zero: -7 x 4 / 10 is -2.
    EXPECT_EQ(mix_frames(1), (std::vector<int16_t>{1800, -2}));
    clock_now = 109;
    EXPECT_EQ(mix_frames(1), (std::vector<int16_t>{2800, -6}));
    clock_now = 110;  // the fade ends in this frame: the next music's values
    EXPECT_EQ(mix_frames(1), (std::vector<int16_t>{3000, -7}));
    EXPECT_EQ(channel(0).current, &next);
    // Both positions advance during the fade. The next music played two frames in the mixes before
    // and its third in this one, and its position carries over to the channel.
    EXPECT_EQ(channel(0).position, uint64_t(3) << 32);  // it played along during the fade
    EXPECT_EQ(channel(0).fade, 0u);
    EXPECT_EQ(channel(0).next, nullptr);
    EXPECT_TRUE(channel(0).music);
}

// The clock is read once a mix and that reading serves each of its frames,
// however long the mix: a clock that moves on with every reading leaves the
// fade's level the same for all frames of one mix and one step on for the
// next mix.
TEST_F(Mixer, ACrossFadeReadsTheClockOnceAMix) {
    std::vector<int16_t> c_samples = constant(100, 0, 0), n_samples = constant(100, 10000, -10000);
    Sound current = sound_over(c_samples), next = sound_over(n_samples);
    play_music_on(0, current);
    channel(0).next = &next;
    channel(0).fade = 1000;
    channel(0).fade_start = 0;
    // Static, so that the lambda can use it without a capture. It is set in a separate statement
    // because a static's initialiser would run only once if the test is repeated in the same
    // process.
    static uint32_t readings;
    readings = 100;
    set_mixer_clock([] { return readings++; });
    // n x elapsed / fade: 10000 x 100 / 1000, then 10000 x 101 / 1000.
    EXPECT_EQ(mix_frames(4), (std::vector<int16_t>{1000, -1000, 1000, -1000, 1000, -1000, 1000, -1000}));
    EXPECT_EQ(lefts(mix_frames(3)), (std::vector<int>{1010, 1010, 1010}));
    EXPECT_EQ(channel(0).position, uint64_t(7) << 32);
    // The clock sets only the level of the fade; both positions advance by the frames mixed, four
    // and then three.
    EXPECT_EQ(channel(0).next_position, uint64_t(7) << 32);
}

TEST_F(Mixer, CrossFadeProductsDoNotOverflowForLongFades) {
    std::vector<int16_t> c_samples = constant(4, -32768, 0), n_samples = constant(4, 32767, 0);
    Sound current = sound_over(c_samples), next = sound_over(n_samples);
    play_music_on(0, current);
    mixer().music_volume = 64;  // keeps the sum below the clip knee
    channel(0).next = &next;
    channel(0).fade = 60000;
    clock_now = 50000;
    // 65535 x 50000 is 3276750000, more than a signed 32-bit integer holds, hence the 64-bit
    // product. Divided by 60000 it gives 54612, so the faded sample is 21844, and the music volume
    // then halves it to 10922.
    const int32_t faded = -32768 + int32_t(int64_t(65535) * 50000 / 60000);
    EXPECT_EQ(mix_frames(1)[0], soft_clip((faded * 64) >> 7));
}

TEST_F(Mixer, FadingOutLeavesTheChannelIdle) {
    std::vector<int16_t> samples = constant(100, 1000, 1000);
    Sound current = sound_over(samples);
    play_music_on(0, current);
    // A fade with no next music goes toward silence: 1000 + (0 - 1000) x 5 / 10 = 500.
    channel(0).fade = 10;
    clock_now = 5;
    EXPECT_EQ(mix_frames(1)[0], 500);
    clock_now = 10;
    // The fade is over once the elapsed time equals its length, so the first frame of this mix is
    // already silent.
    EXPECT_EQ(mix_frames(2)[0], 0);
    EXPECT_FALSE(channel(0).music);
    EXPECT_EQ(channel(0).current, nullptr);
}

TEST_F(Mixer, AFadingInMusicThatEndsEarlyFadesTowardSilence) {
    std::vector<int16_t> c_samples = constant(100, 1000, 1000), n_samples = constant(2, 3000, 3000);
    Sound current = sound_over(c_samples), next = sound_over(n_samples);
    play_music_on(0, current);
    channel(0).next = &next;
    channel(0).fade = 10;
    clock_now = 5;
    // Two frames toward 3000, then toward silence.
    EXPECT_EQ(lefts(mix_frames(3)), (std::vector<int>{2000, 2000, 500}));
    EXPECT_EQ(channel(0).next, nullptr);
    EXPECT_TRUE(channel(0).music);
}

TEST_F(Mixer, DuringAFadeTheQueueFollowsTheFadingInMusic) {
    std::vector<int16_t> c_samples = constant(100, 0, 0), n_samples = ramp(2, 100), q_samples = ramp(3, 200);
    Sound current = sound_over(c_samples), next = sound_over(n_samples), queued = sound_over(q_samples);
    play_music_on(0, current);
    channel(0).next = &next;
    channel(0).queued = &queued;
    channel(0).fade = 100;
    clock_now = 5;  // 5% of the way: n x 5 / 100
    // Integer division hides the ramps' steps: 100 and 101 both give 5, 200 and 201 both give 10.
    // The change after two frames is the queued music taking over from the one fading in.
    EXPECT_EQ(lefts(mix_frames(4)), (std::vector<int>{5, 5, 10, 10}));
    EXPECT_EQ(channel(0).next, &queued);
    EXPECT_EQ(channel(0).queued, nullptr);
    // The queue goes to the music fading in, so the one fading out stays where it is.
    EXPECT_EQ(channel(0).current, &current);
}

TEST_F(Mixer, UpdateChannelsAppliesTheEndRulesToPositionsPastTheEnd) {
    std::vector<int16_t> a_samples = ramp(4), b_samples = ramp(4);
    Sound a = sound_over(a_samples), b = sound_over(b_samples);
    // Both sounds have four frames, so frame 9 is past the end and frame 2 is not. Such positions
    // arise when a sound is replaced by a shorter one.
    const uint64_t beyond = uint64_t(9) << 32, inside = uint64_t(2) << 32;

    channel(0) = {&a, false, beyond};                                   // effect: stops
    channel(1) = {&a, false, inside};                                   // effect inside: plays on
    channel(2) = {&a, true, beyond};                                    // music: stops being music
    channel(2).queued = nullptr;
    channel(3) = {&a, true, beyond};                                    // music with a queue
    channel(3).queued = &b;
    channel(4) = {&a, true, beyond};                                    // looping music
    channel(4).loop = true;
    channel(5) = {&a, true, beyond};                                    // in a fade, not looping
    channel(5).fade = 100;
    channel(5).next = &b;
    channel(5).next_position = beyond;
    channel(5).queued = &a;
    // Nothing is mixed here; the end rules alone change the channels.
    update_channels();

    EXPECT_EQ(channel(0).current, nullptr);
    EXPECT_EQ(channel(1).current, &a);
    EXPECT_EQ(channel(1).position, inside);
    EXPECT_FALSE(channel(2).music);
    EXPECT_EQ(channel(2).current, nullptr);
    EXPECT_EQ(channel(3).current, &b);
    // Music taken from the queue starts at its first frame; the overshoot is not carried over.
    EXPECT_EQ(channel(3).position, 0u);
    EXPECT_EQ(channel(4).current, &a);
    // A loop also restarts at zero, not at 9 modulo 4.
    EXPECT_EQ(channel(4).position, 0u);
    // During a fade the old music does not take the queue, even though it has ended too; it just
    // falls silent.
    EXPECT_EQ(channel(5).current, nullptr);
    EXPECT_EQ(channel(5).next, &a);  // the queue took over the fading-in part
    EXPECT_EQ(channel(5).next_position, 0u);
    // The channel stays a music channel because the fading-in part still has something to play.
    EXPECT_TRUE(channel(5).music);
}

}  // namespace audio_test
