// Converting long and multichannel sounds, made by sox: files of any frame
// size over a mebibyte convert whole, a sound is resampled on one even
// timeline (every click of a click train lands where it must, to a fraction
// of a frame), resampled tones match sox's own resampler, and the
// resampler's output does not depend on the pieces its source comes in,
// and its band ends below the lower of the two Nyquist frequencies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "audio/sound_decoders.h"
#include "audio_fixture.h"
#include "click_train.h"
#include "platform/audio_resample.h"

namespace audio_test {

namespace {

class SoundConversion : public AudioTest {
protected:
    // The file at `path` decoded and converted, without trimming; empty
    // (with a failure) when either step fails.
    SampleBuffer converted(const std::string& path) {
        SampleBuffer buffer;
        std::string reason;
        EXPECT_TRUE(decode_sound_bytes(sound_format_of(path), read_bytes(path), buffer, reason)) << reason;
        SoundSourceInfo info;
        const std::vector<std::string> log = logged([&] { EXPECT_TRUE(convert_samples(buffer, info)) << path; });
        EXPECT_EQ(log, std::vector<std::string>{}) << path;
        return buffer;
    }
    void TearDown() override {
        release_samples(held);
        AudioTest::TearDown();
    }
    SampleBuffer held;
};

const int16_t* buffer_samples(const SampleBuffer& buffer) { return reinterpret_cast<const int16_t*>(buffer.bytes); }

// The samples of a 16-bit WAV file that sox wrote: its data chunk, which
// sox puts after a header of known chunks.
std::vector<int16_t> wav_samples(const std::string& bytes) {
    const size_t data = bytes.find("data");
    if (data == std::string::npos) return {};
    std::vector<int16_t> samples((bytes.size() - data - 8) / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint8_t(bytes[data + 8 + 2 * i]) | uint8_t(bytes[data + 9 + 2 * i]) << 8);
    return samples;
}

// The level of the output's left side at `frequency`, in dB against the
// amplitude `reference`: one Hann-windowed DFT bin over `count` frames from
// `first`, so that a tone's neighbours far off leak nothing measurable.
double level_at(const std::vector<int16_t>& out, size_t first, size_t count, double frequency, double reference) {
    double re = 0, im = 0, window_sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(count));
        const double turn = 2 * M_PI * frequency * double(i) / 48000;
        re += w * out[2 * (first + i)] * std::cos(turn);
        im -= w * out[2 * (first + i)] * std::sin(turn);
        window_sum += w;
    }
    return 20 * std::log10(2 * std::hypot(re, im) / window_sum / reference);
}

}  // namespace

// Frames of 3, 6 and 12 bytes: no mebibyte is whole frames of them, and
// SDL refuses a piece that ends within a frame.
TEST_F(SoundConversion, MultichannelFilesOverAMebibyteConvertWhole) {
    const struct {
        const char* name;
        int rate, channels, bits;
        double seconds;
    } cases[] = {
        {"six.wav", 48000, 6, 16, 2},
        {"three.wav", 44100, 3, 16, 4},
        {"three_u8.wav", 48000, 3, 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make(c.name, "sox -D -n -r " + std::to_string(c.rate) + " -c " +
                                                  std::to_string(c.channels) + " -b " + std::to_string(c.bits) +
                                                  " {} synth " + std::to_string(c.seconds) + " sine 440 vol 0.5");
        ASSERT_GT(read_bytes(path).size(), size_t(1) << 20);
        held = converted(path);
        ASSERT_NE(held.bytes, nullptr);
        const size_t frames = held.size / 4;
        EXPECT_EQ(frames, size_t(c.seconds * 48000));
        // Still 440 Hz throughout, and no step anywhere larger than the
        // sine's own steepest (a sixth of its peak a frame at 440 Hz, and
        // the rounding of 8 bits).
        const int16_t* s = buffer_samples(held);
        int peak = 0, crossings = 0, steepest = 0;
        for (size_t i = 1; i < frames; ++i) {
            peak = std::max(peak, std::abs(int(s[2 * i])));
            if ((s[2 * i] >= 0) != (s[2 * i - 2] >= 0)) ++crossings;
            steepest = std::max(steepest, std::abs(s[2 * i] - s[2 * i - 2]));
        }
        EXPECT_NEAR(crossings, 2 * 440 * c.seconds, 4);
        EXPECT_GT(peak, 4000);
        EXPECT_LE(steepest, peak * 2 * M_PI * 440 / 48000 * 1.05 + 300) << "peak " << peak;
        release_samples(held);
    }
}

// Every click of a train lands at its place in the source times 48000 over
// the source's rate, within 0.15 of a frame: over pieces, and in the last
// 10 ms before the end, up and down in rate, and at an odd rate (44101 Hz)
// whose weights are worked out frame by frame rather than kept in a table.
TEST_F(SoundConversion, ClicksLandOnTheirPlacesAtEveryRate) {
    const struct {
        int rate, channels;
    } cases[] = {{44100, 2}, {44100, 1}, {22050, 1}, {32000, 2}, {11025, 1}, {96000, 2}, {44101, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channel(s)");
        const std::string path = make("clicks.wav", click_train::sox_command(c.rate, c.channels));
        const std::vector<int16_t> source = wav_samples(read_bytes(path));
        const size_t source_frames = source.size() / size_t(c.channels);
        // About a millisecond and a half on each side.
        const std::vector<double> sources =
            click_train::click_places(source.data(), source_frames, size_t(c.channels), size_t(c.rate) * 3 / 2000);
        ASSERT_EQ(sources.size(), 45u);
        EXPECT_GT(sources.back(), double(source_frames) - 0.011 * c.rate) << "a click just before the end";

        held = converted(path);
        ASSERT_NE(held.bytes, nullptr);
        for (size_t i = 0; i < sources.size(); ++i) {
            const double wanted = sources[i] * 48000 / c.rate;
            const double place = click_train::centroid(buffer_samples(held), held.size / 4, 2, size_t(std::lround(wanted)), 72);
            EXPECT_NEAR(place, wanted, 0.15) << "click " << i << " of " << sources.size();
        }
        release_samples(held);
    }
}

// Tones against sox's own resampler (linear phase, very high quality), over
// their whole length apart from the first and last few milliseconds.
TEST_F(SoundConversion, ResampledTonesMatchAnIndependentResampler) {
    const struct {
        int rate, channels;
        double seconds;
        const char* tone;
    } cases[] = {
        {44100, 2, 14, "sine 1000"},
        {44100, 1, 2, "sine 15000"},
        {22050, 1, 2, "sine 3000"},
        {96000, 2, 2, "sine 9000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tone) + " at " + std::to_string(c.rate) + " Hz");
        const std::string made = "sox -D -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                                 " -b 16 {} synth " + std::to_string(c.seconds) + " " + c.tone + " vol 0.5";
        const std::string path = make("tone.wav", made);
        const std::string reference = make("reference.wav", "sox -D '" + path + "' -r 48000 -c 2 {} rate -v -L");
        const std::vector<int16_t> expected = wav_samples(read_bytes(reference));
        held = converted(path);
        ASSERT_NE(held.bytes, nullptr);
        const size_t frames = held.size / 4;
        ASSERT_NEAR(double(expected.size() / 2), double(frames), 1);
        const int16_t* s = buffer_samples(held);
        int worst = 0;
        size_t worst_at = 0;
        for (size_t i = 480; i + 480 < std::min(frames, expected.size() / 2); ++i)
            for (size_t side = 0; side < 2; ++side)
                if (std::abs(s[2 * i + side] - expected[2 * i + side]) > worst) {
                    worst = std::abs(s[2 * i + side] - expected[2 * i + side]);
                    worst_at = i;
                }
        // Of a peak of 16384: the two filters differ in the last bits only.
        EXPECT_LE(worst, 8) << "at frame " << worst_at;
        release_samples(held);
    }
}

// However the source is cut into pieces, the output is the same to the
// last bit: one timeline for the whole sound.
TEST(StereoResampling, PiecesDoNotChangeTheOutput) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-0.9f, 0.9f);
    for (const int rate : {44100, 22050, 8000, 96000, 44101}) {
        SCOPED_TRACE(rate);
        std::vector<float> source(2 * 20011);
        for (float& v : source) v = level(random);
        StereoResampler whole = start_resampling(rate, 48000, source.size() / 2);
        std::vector<int16_t> once(size_t(whole.output_frames) * 2, 0);
        resample_piece(whole, source.data(), source.size() / 2, once.data());
        EXPECT_EQ(whole.next_output, whole.output_frames);

        StereoResampler cut = start_resampling(rate, 48000, source.size() / 2);
        std::vector<int16_t> pieces(once.size(), 0);
        std::uniform_int_distribution<size_t> length(0, 3000);
        for (size_t at = 0; at < source.size() / 2;) {
            const size_t n = std::min(length(random), source.size() / 2 - at);
            resample_piece(cut, source.data() + 2 * at, n, pieces.data());
            at += n;
            EXPECT_LE(cut.window.size() / 2, 3000 + 2 * size_t(cut.reach) + 2) << "the window holds what is needed";
        }
        EXPECT_EQ(cut.next_output, cut.output_frames);
        EXPECT_EQ(pieces, once);
    }
}

// A constant level stays exactly that level, from the first frame to the
// last: the kernel's weights are taken as a whole.
TEST(StereoResampling, ConstantLevelsStayExact) {
    for (const int rate : {44100, 11025, 192000, 44101})
        for (const float value : {0.5f, -0.25f, 1.0f}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz at " + std::to_string(value));
            std::vector<float> source(2 * 5000, value);
            StereoResampler r = start_resampling(rate, 48000, 5000);
            std::vector<int16_t> out(size_t(r.output_frames) * 2);
            resample_piece(r, source.data(), 5000, out.data());
            const int16_t wanted = int16_t(std::clamp(std::lrint(value * 32768.0), -32768L, 32767L));
            // Away from the ends, where the silence around the sound leans in.
            const size_t edge = size_t(r.reach) * 48000 / size_t(rate) + 2;
            for (size_t i = edge; i + edge < out.size() / 2; ++i) ASSERT_EQ(out[2 * i], wanted) << "frame " << i;
        }
}

// Tones near and past the band's edge, at either side of the output rate:
// up to 0.85 of the lower Nyquist frequency a tone comes out within 1 dB of
// its level, and what the resampling puts at or above that Nyquist
// frequency (a 96000 Hz source's tones over 24000 Hz fold to 48000 minus
// the tone; a 44100 Hz source's images lie at 44100 minus the tone, folded
// about 24000 Hz) comes out at least 80 dB down.
TEST(StereoResampling, TheBandEndsBelowTheLowerNyquistFrequency) {
    const struct {
        int rate;
        double tone, heard_at;
        bool passed;
    } cases[] = {
        {44100, 15000, 15000, true},   {44100, 18000, 18000, true},   {44100, 18740, 18740, true},
        {44100, 18740, 22640, false},  {44100, 20000, 23900, false},  {44100, 21000, 23100, false},
        {44100, 22000, 22100, false},  {44100, 5000, 8900, false},    {96000, 18000, 18000, true},
        {96000, 20400, 20400, true},   {96000, 24100, 23900, false},  {96000, 24500, 23500, false},
        {96000, 25000, 23000, false},  {96000, 30000, 18000, false},  {96000, 43000, 5000, false},
    };
    constexpr size_t measured = size_t(1) << 16;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz source, " + std::to_string(int(c.tone)) + " Hz tone, heard at " +
                     std::to_string(int(c.heard_at)) + " Hz");
        // Half the full scale, on both sides, for a second and a half.
        const size_t frames = size_t(c.rate) * 3 / 2;
        std::vector<float> source(2 * frames);
        for (size_t i = 0; i < frames; ++i)
            source[2 * i] = source[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * c.tone * double(i) / c.rate));
        StereoResampler r = start_resampling(c.rate, 48000, frames);
        std::vector<int16_t> out(size_t(r.output_frames) * 2);
        resample_piece(r, source.data(), frames, out.data());
        ASSERT_GE(out.size() / 2, measured + 4000);
        // Away from the ends, where the sound starts and stops.
        const double level = level_at(out, 2000, measured, c.heard_at, 16384);
        if (c.passed) {
            EXPECT_NEAR(level, 0, 1);
        } else {
            EXPECT_LE(level, -80);
        }
    }
}

}  // namespace audio_test
