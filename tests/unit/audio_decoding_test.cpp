// Loading sounds: WAV files made by hand and by sox, Ogg Vorbis by sox, MP3
// by lame and a spoken phrase by espeak-ng; conversion to 48000 Hz stereo
// and its log line, trimming, naming, the packed project before the disk,
// bad files with their messages, replacing a sound while it plays, and a
// fuzz loop over each decoder.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "audio/sound_decoders.h"
#include "audio/sounds.h"
#include "core/memory_budget.h"
#include "audio_fixture.h"
#include "fuzz.h"

namespace audio_test {

namespace {

class SoundLoading : public AudioTest {
protected:
    // The log of a load, without the packed project's lines.
    std::vector<std::string> load_log(const std::string& path, const std::string& name, bool music = false) {
        return without_loading(logged([&] {
            result = music ? load_music(path, name, 1.0, false) : load_sfx(path, name, 1.0, false);
        }));
    }
    std::string result;
};

std::vector<int16_t> samples_of(const Sound& sound) {
    return std::vector<int16_t>(sound.samples, sound.samples + 2 * size_t(sound.frames));
}

// Sign changes of the left side: twice the frequency for a sine, per second.
int zero_crossings(const Sound& sound) {
    int crossings = 0;
    for (uint32_t i = 1; i < sound.frames; ++i)
        if ((sound.samples[2 * i] >= 0) != (sound.samples[2 * (i - 1)] >= 0)) ++crossings;
    return crossings;
}

// sox's synthesiser without dither, so that 16-bit output is the plain
// rounded waveform.
const char* sine_440 = "synth 0.5 sine 440 vol 0.5";

}  // namespace

TEST_F(SoundLoading, AWavInTheOutputFormatIsStoredAsItIs) {
    const std::vector<int16_t> samples = {100, -100, 32767, -32768, 5, 6, 7, 8};
    const std::string path = write("a.wav", wav_16(2, 48000, samples));
    EXPECT_EQ(load_log(path, "a"), (std::vector<std::string>{"  . Loaded 'sfx a' from file '" + path + "'"}));
    EXPECT_EQ(result, "a");
    const Sound* sound = find_sfx("a");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(samples_of(*sound), samples);
    EXPECT_EQ(sound->frequency, 48000);
    EXPECT_EQ(sound->step, normal_step);
    EXPECT_EQ(sound->volume, full_volume);
}

TEST_F(SoundLoading, ConvertedFilesNameWhatTheyWereConvertedFrom) {
    const struct {
        const char* name;
        std::string command;
        std::string details;
    } cases[] = {
        {"mono44.wav", std::string("sox -D -n -r 44100 -c 1 -b 16 {} ") + sine_440, "freq 44100; 1 channel(s);"},
        {"u8.wav", std::string("sox -D -n -r 48000 -c 2 -b 8 -e unsigned-integer {} ") + sine_440, "format 8; "},
        {"float.wav", std::string("sox -D -n -r 48000 -c 2 -b 32 -e floating-point {} ") + sine_440, "format 33056; "},
        {"s24_22k_mono.wav", std::string("sox -D -n -r 22050 -c 1 -b 24 {} ") + sine_440,
         "format 32800; freq 22050; 1 channel(s);"},
        {"quad.wav", std::string("sox -D -n -r 48000 -c 4 -b 16 {} ") + sine_440, "4 channel(s);"},
    };
    for (const auto& c : cases) {
        const std::string path = make(c.name, c.command);
        EXPECT_EQ(load_log(path, c.name),
                  (std::vector<std::string>{"  . Loaded 'sfx " + std::string(c.name) + "' from file '" + path +
                                            "', converted from: " + c.details}));
        const Sound* sound = find_sfx(c.name);
        ASSERT_NE(sound, nullptr) << c.name;
        // Half a second at 48000 Hz, to the frame once resampled, and still 440 Hz.
        EXPECT_NEAR(double(sound->frames), 24000, 2) << c.name;
        EXPECT_NEAR(zero_crossings(*sound), 440, 4) << c.name;
        const int16_t peak = *std::max_element(sound->samples, sound->samples + 2 * sound->frames);
        EXPECT_NEAR(peak, 16384, 400) << c.name;
    }
}

TEST_F(SoundLoading, MonoBecomesTheSameOnBothSides) {
    const std::string path = write("m.wav", wav_16(1, 48000, {1000, -2000, 3000, -4000}));
    EXPECT_EQ(load_log(path, "m").back(), "  . Loaded 'sfx m' from file '" + path + "', converted from: 1 channel(s);");
    const Sound& sound = *find_sfx("m");
    ASSERT_EQ(sound.frames, 4u);
    const int16_t expected[] = {1000, -2000, 3000, -4000};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sound.samples[2 * i], sound.samples[2 * i + 1]);
        EXPECT_NEAR(sound.samples[2 * i], expected[i], 1);  // SDL converts through floats
    }
}

// Very low rates: the whole length at 48000 Hz, a straight line from each
// source frame to the next, and no longer to load than a usual file of the
// same length (a 52-byte WAV at 1 Hz once took twelve seconds).
TEST_F(SoundLoading, LowRatesConvertWholeAndQuickly) {
    const std::vector<int16_t> samples = {0, 4800, -4800, 1000};
    const std::string slow = write("slow.wav", wav_16(1, 1, samples));
    ASSERT_EQ(read_bytes(slow).size(), 52u);
    EXPECT_EQ(load_log(slow, "slow").back(),
              "  . Loaded 'sfx slow' from file '" + slow + "', converted from: freq 1; 1 channel(s);");
    const Sound& sound = *find_sfx("slow");
    // The last source frame is held for its second: nothing after it to lean to.
    ASSERT_EQ(sound.frames, 4u * 48000);
    const struct {
        uint32_t frame;
        int16_t value;
    } points[] = {{0, 0}, {12000, 1200}, {24000, 2400}, {48000, 4800}, {72000, 0},
                  {96000, -4800}, {120000, -1900}, {144000, 1000}, {191999, 1000}};
    for (const auto& p : points) {
        // SDL makes the mono source stereo through floats.
        EXPECT_NEAR(sound.samples[2 * p.frame], p.value, 1) << p.frame;
        EXPECT_EQ(sound.samples[2 * p.frame + 1], sound.samples[2 * p.frame]) << p.frame;
    }

    // Best of three each, against four seconds at 44100 Hz through the resampler.
    std::vector<int16_t> usual_samples(4 * 44100);
    for (size_t i = 0; i < usual_samples.size(); ++i) usual_samples[i] = int16_t(i % 2000);
    const std::string usual = write("usual.wav", wav_16(1, 44100, usual_samples));
    const auto best_load = [&](const std::string& path) {
        double best = 1e9;
        for (int round = 0; round < 3; ++round) {
            const auto start = std::chrono::steady_clock::now();
            logged([&] { load_sfx(path, "timed", 1.0, false); });
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            EXPECT_EQ(find_sfx("timed")->frames, 4u * 48000) << path;
        }
        return best;
    };
    const double usual_time = best_load(usual), slow_time = best_load(slow);
    EXPECT_LT(slow_time, 10 * usual_time) << slow_time << " s against " << usual_time << " s";
}

// Every rate, from either side of the lowest resampled one up to the highest
// accepted, and lengths on and past the conversion's pieces of 65536 frames
// convert to their whole length: a conversion that came out short would now
// fail the load.
TEST_F(SoundLoading, EveryRateConvertsToItsWholeLength) {
    for (const int rate : {999, 1000, 8000, 11025, 22050, 44100, 96000, 192000, 1000000})
        for (const size_t frames : {size_t(1), size_t(3), size_t(4096), size_t(65536), size_t(70001)}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(frames) + " frames");
            SampleBuffer buffer;
            std::string reason;
            ASSERT_TRUE(load_wav_bytes(wav_16(1, rate, std::vector<int16_t>(frames, 3000)), buffer, reason)) << reason;
            SoundSourceInfo info;
            EXPECT_EQ(logged([&] { EXPECT_TRUE(convert_samples(buffer, info)); }), std::vector<std::string>{});
            EXPECT_EQ(buffer.size, (uint64_t(frames) * 48000 + uint64_t(rate) - 1) / uint64_t(rate) * 4);
            release_samples(buffer);
        }
}

// A conversion never yields part of a sound: 100,000 bytes at 1 Hz would be
// gigabytes at 48000 Hz, and fail with both warnings instead of loading a
// fraction reported as loaded.
TEST_F(SoundLoading, AConversionTooLargeFailsWholly) {
    const std::string path = write("huge.wav", wav_with_data(1, 1, 8, std::string(100000 - 44, char(0x90))));
    ASSERT_EQ(read_bytes(path).size(), 100000u);
    const uint64_t bytes = uint64_t(100000 - 44) * 48000 * 4;
    EXPECT_EQ(load_log(path, "huge"),
              (std::vector<std::string>{" !! Failed to convert sample with error: The converted sound takes " +
                                            std::to_string(bytes) + " bytes, over the 1 GiB ceiling.",
                                        " !! Failed to convert '" + path + "' for use."}));
    EXPECT_EQ(result, "");
    EXPECT_EQ(find_sfx("huge"), nullptr);
}

TEST_F(SoundLoading, AConversionPastTheMemoryBudgetFailsWholly) {
    // 200,000 frames at 8000 Hz become 1,200,000 stereo 16-bit frames.
    const std::string path = write("long.wav", wav_with_data(1, 8000, 8, std::string(200000, char(0x90))));
    const uint64_t saved = memory_budget();
    set_memory_budget(memory_budget() - memory_budget_left() + 3 * 1024 * 1024);
    const std::vector<std::string> log = load_log(path, "long");
    set_memory_budget(saved);
    ASSERT_EQ(log.size(), 2u) << (log.empty() ? "" : log[0]);
    const std::string expected_start =
        " !! Failed to convert sample with error: The converted sound takes 4800000 bytes, over the memory budget (";
    EXPECT_EQ(log[0].substr(0, expected_start.size()), expected_start) << log[0];
    EXPECT_EQ(log[1], " !! Failed to convert '" + path + "' for use.");
    EXPECT_EQ(find_sfx("long"), nullptr);
    // With the budget back the same file loads whole.
    load_log(path, "long");
    ASSERT_NE(find_sfx("long"), nullptr);
    EXPECT_EQ(find_sfx("long")->frames, 1200000u);
}

TEST_F(SoundLoading, OggAndMp3FromIndependentEncodersDecodeToTheirLength) {
    const struct {
        const char* name;
        std::string command;
        double tolerance_frames;
    } cases[] = {
        {"tone.ogg", std::string("sox -D -n -r 48000 -c 2 {} ") + sine_440, 2},
        {"tone44.ogg", std::string("sox -D -n -r 44100 -c 1 {} ") + sine_440, 4},
        // lame's info frame records its delay and padding: decoding is gapless.
        {"tone.mp3", std::string("sox -D -n -r 48000 -c 2 -b 16 -t wav - ") + sine_440 + " | lame --quiet -b 128 - {}",
         2},
        {"tone_mono.mp3", std::string("sox -D -n -r 44100 -c 1 -b 16 -t wav - ") + sine_440 + " | lame --quiet -m m - {}",
         4},
    };
    for (const auto& c : cases) {
        const std::string path = make(c.name, c.command);
        load_log(path, c.name, true);
        EXPECT_EQ(result, c.name);
        const Sound* sound = find_music(c.name);
        ASSERT_NE(sound, nullptr) << c.name;
        EXPECT_NEAR(double(sound->frames), 24000, c.tolerance_frames) << c.name;
        EXPECT_NEAR(zero_crossings(*sound), 440, 6) << c.name;
        for (uint32_t i = 0; i < sound->frames; i += 997)
            ASSERT_EQ(sound->samples[2 * i], sound->samples[2 * i + 1]) << c.name << " frame " << i;
    }
}

TEST_F(SoundLoading, ASpokenPhraseLosesItsTrailingSilence) {
    const std::string path = make("phrase.wav", "espeak-ng -w {} 'the quick brown fox'");
    const std::string raw = read_bytes(path);
    load_log(path, "phrase");
    const Sound& sound = *find_sfx("phrase");
    // espeak-ng speaks at 22050 Hz mono; its file ends in silence.
    EXPECT_EQ(without_loading(logged([&] { load_sfx(path, "again", 1.0, false); })).back(),
              "  . Loaded 'sfx again' from file '" + path + "', converted from: freq 22050; 1 channel(s);");
    const double seconds_in_file = double(raw.size() - 44) / 2 / 22050;
    EXPECT_GT(sound.frames, 48000u / 2);
    EXPECT_LT(double(sound.frames), seconds_in_file * 48000);
    const int16_t* last = sound.samples + 2 * (sound.frames - 1);
    EXPECT_TRUE(last[0] != 0 || last[1] != 0);
}

TEST_F(SoundLoading, TrailingSilenceIsTrimmedToAtLeastOneFrame) {
    const struct {
        std::vector<int16_t> samples;
        uint32_t frames;
    } cases[] = {
        {{5, 5, 0, 0, 0, 0}, 1},
        {{5, 5, 0, 1, 0, 0}, 2},       // one side sounding keeps the frame
        {{0, 0, 5, 5, 0, 0, 0, 0}, 2},  // leading silence stays
        {{0, 0, 0, 0, 0, 0}, 1},
        {{}, 1},                        // no frame at all: one silent frame
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "t" + std::to_string(n++);
        const std::string path = write(name + ".wav", wav_16(2, 48000, c.samples));
        EXPECT_EQ(quiet_sfx(path, name), name);
        const Sound* sound = find_sfx(name);
        ASSERT_NE(sound, nullptr) << name;
        EXPECT_EQ(sound->frames, c.frames) << name;
    }
    EXPECT_EQ(find_sfx("t4")->samples[0], 0);
}

TEST_F(SoundLoading, VolumeIsClampedAndTruncated) {
    const std::string path = write("v.wav", wav_16(2, 48000, {1, 1}));
    const struct {
        double volume;
        uint8_t stored;
    } cases[] = {{-1, 0}, {0, 0}, {0.3, 38}, {0.5, 64}, {1, 128}, {7, 128}, {NAN, 0}};
    for (const auto& c : cases) {
        quiet_sfx(path, "v", c.volume);
        EXPECT_EQ(find_sfx("v")->volume, c.stored) << c.volume;
    }
}

TEST_F(SoundLoading, EmptyNamesCountUpPastTakenNames) {
    const std::string path = write("n.wav", wav_16(2, 48000, {1, 1}));
    EXPECT_EQ(quiet_sfx(path, ""), "0");
    EXPECT_EQ(quiet_sfx(path, "2"), "2");
    EXPECT_EQ(quiet_sfx(path, ""), "1");
    EXPECT_EQ(quiet_sfx(path, ""), "3");
    EXPECT_EQ(quiet_music(path, ""), "0");  // each registry counts for itself
}

TEST_F(SoundLoading, KeepingAnExistingSoundLoadsAndLogsNothing) {
    const std::string first = write("1.wav", wav_16(2, 48000, {1, 1}));
    const std::string second = write("2.wav", wav_16(2, 48000, {2, 2, 3, 3}));
    quiet_sfx(first, "k");
    const Sound* before = find_sfx("k");
    mixer().channels[0].current = before;
    std::string name;
    EXPECT_TRUE(logged([&] { name = load_sfx(second, "k", 1.0, true); }).empty());
    EXPECT_EQ(name, "k");
    EXPECT_EQ(find_sfx("k")->frames, 1u);
    EXPECT_EQ(mixer().channels[0].current, before);
}

TEST_F(SoundLoading, ExtensionsChooseTheDecoderExactly) {
    const struct {
        const char* path;
        SoundFormat format;
    } cases[] = {
        {"a.ogg", SoundFormat::ogg}, {"a.mp3", SoundFormat::mp3}, {"a.wav", SoundFormat::wav},
        {"a.OGG", SoundFormat::wav}, {"a.Mp3", SoundFormat::wav}, {"ogg", SoundFormat::wav},
        {".ogg", SoundFormat::ogg},  {"mp3", SoundFormat::wav},   {"x.ogg.wav", SoundFormat::wav},
    };
    for (const auto& c : cases) EXPECT_EQ(sound_format_of(c.path), c.format) << c.path;
}

TEST_F(SoundLoading, ThePackedProjectComesBeforeTheDisk) {
    const std::string packed = wav_16(2, 48000, {7, 7});
    write("p.wav", wav_16(2, 48000, {9, 9, 9, 9}));
    write("bad.wav", wav_16(2, 48000, {9, 9}));
    pack({{"p.wav", packed, false}, {"bad.wav", "RIFF broken", false}});
    EXPECT_EQ(quiet_sfx("p.wav", "p"), "p");
    EXPECT_EQ(samples_of(*find_sfx("p")), (std::vector<int16_t>{7, 7}));
    // A packed file that fails to decode is not looked for on disk.
    const std::vector<std::string> lines = load_log("bad.wav", "bad");
    EXPECT_EQ(result, "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(" !! Failed to read 'bad.wav' from memory: ")) << lines[0];
    EXPECT_EQ(find_sfx("bad"), nullptr);
}

TEST_F(SoundLoading, BadFilesGiveTheirMessages) {
    const std::string junk = "this is not a sound file at all, not even close";
    pack({{"junk.wav", junk, false}, {"junk.ogg", junk, false}, {"junk.mp3", junk, false}});
    const std::string wav = write("d.wav", junk), ogg = write("d.ogg", junk), mp3 = write("d.mp3", junk);
    const struct {
        std::string path;
        std::string message;  // the start of the one warning
    } cases[] = {
        {wav, " !! Failed to load WAV file '" + wav + "': "},
        {ogg, " !! Failed to load Ogg Vorbis file '" + ogg + "': Error with format."},
        {mp3, " !! Failed to load MP3 file '" + mp3 + "'."},
        {"junk.wav", " !! Failed to read 'junk.wav' from memory: "},
        {"junk.ogg", " !! Failed to read 'junk.ogg' from memory: Error with format."},
        {"junk.mp3", " !! Failed to read 'junk.mp3' from memory: error code -5"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = load_log(c.path, "x");
        EXPECT_EQ(result, "");
        ASSERT_EQ(lines.size(), 1u) << c.path;
        EXPECT_TRUE(lines[0].starts_with(c.message)) << lines[0];
        EXPECT_EQ(lines[0].size() == c.message.size(), c.message.back() != ' ') << lines[0];
    }
    EXPECT_EQ(find_sfx("x"), nullptr);
}

TEST_F(SoundLoading, AMissingFileIsReportedTwice) {
    const std::string path = (dir / "none.wav").string();
    const std::vector<std::string> lines = load_log(path, "x");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "ERR Could not find '" + path + "'.");
    EXPECT_EQ(lines.back(), " !! Couldn't find file '" + path + "'.");
    EXPECT_EQ(result, "");
}

TEST_F(SoundLoading, ReplacingAPlayingSoundKeepsTheLastChannelGoing) {
    const std::string first = write("1.wav", wav_16(2, 48000, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}));
    const std::string longer = write("2.wav", wav_16(2, 48000, {10, 10, 20, 20, 30, 30, 40, 40, 50, 50, 60, 60}));
    const std::string shorter = write("3.wav", wav_16(2, 48000, {7, 7, 8, 8}));
    quiet_sfx(first, "s");
    Sound* sound = find_sfx("s");
    Channel* channels = mixer().channels;
    channels[2] = {sound, false, uint64_t(3) << 32};
    channels[5] = {sound, false, uint64_t(4) << 32};
    channels[5].volume = full_volume;
    channels[9].music = true;
    channels[9].queued = sound;

    EXPECT_EQ(load_log(longer, "s"),
              (std::vector<std::string>{"  . Replacing music currently playing.", "  . Replacing previous 's' sfx.",
                                        "  . Loaded 'sfx s' from file '" + longer + "'"}));
    EXPECT_EQ(find_sfx("s"), sound);  // the same record, new samples
    EXPECT_EQ(channels[2].current, nullptr);
    EXPECT_EQ(channels[5].current, sound);
    EXPECT_EQ(channels[5].position, uint64_t(4) << 32);
    EXPECT_EQ(channels[9].queued, nullptr);
    EXPECT_EQ(lefts(mix_frames(2)), (std::vector<int>{50, 60}));

    // Past the end of the new sound the end rules apply at once.
    channels[5] = {sound, false, uint64_t(4) << 32};
    quiet_sfx(shorter, "s");
    EXPECT_EQ(channels[5].current, nullptr);
}

TEST_F(SoundLoading, AFailedReplacementLeavesAnEmptiedRecordThatPlaysNothing) {
    const std::string good = write("g.wav", wav_16(2, 48000, {1, 1, 2, 2}));
    const std::string bad = write("b.wav", "RIFF nothing");
    quiet_sfx(good, "e");
    Sound* sound = find_sfx("e");
    mixer().channels[1].current = sound;
    EXPECT_EQ(quiet_sfx(bad, "e"), "");
    EXPECT_EQ(find_sfx("e"), sound);
    EXPECT_EQ(sound->samples, nullptr);
    EXPECT_EQ(sound->frames, 0u);
    EXPECT_EQ(mixer().channels[1].current, nullptr);
    // Loading it again works as for any name.
    EXPECT_EQ(quiet_sfx(good, "e"), "e");
    EXPECT_EQ(sound->frames, 2u);
}

TEST_F(SoundLoading, LoadedLinesListOnlyWhatDiffered) {
    SoundSourceInfo info;
    EXPECT_EQ(sound_loaded_text("sfx jump", "sfx/jump.wav", info), "Loaded 'sfx jump' from file 'sfx/jump.wav'");
    info = {0, 44100, 1, true};
    EXPECT_EQ(sound_loaded_text("sfx jump", "sfx/jump.wav", info),
              "Loaded 'sfx jump' from file 'sfx/jump.wav', converted from: freq 44100; 1 channel(s);");
    info = {8, 0, 0, true};
    EXPECT_EQ(sound_loaded_text("music m", "m.wav", info), "Loaded 'music m' from file 'm.wav', converted from: format 8; ");
}

TEST_F(SoundLoading, DecodersSurviveMutatedFiles) {
    const std::vector<std::pair<SoundFormat, std::string>> sources = {
        {SoundFormat::wav, make("f.wav", "sox -D -n -r 22050 -c 1 -b 16 {} synth 0.05 sine 300")},
        {SoundFormat::wav, make("f8.wav", "sox -D -n -r 8000 -c 2 -b 8 {} synth 0.05 sine 300")},
        {SoundFormat::wav, make("fa.wav", "sox -D -n -r 8000 -c 1 -e ima-adpcm {} synth 0.05 sine 300")},
        {SoundFormat::ogg, make("f.ogg", "sox -D -n -r 22050 -c 1 {} synth 0.1 sine 300")},
        {SoundFormat::ogg, make("f2.ogg", "sox -D -n -r 44100 -c 2 {} synth 0.1 sine 500")},
        {SoundFormat::mp3, make("f.mp3", "sox -D -n -r 22050 -c 1 -b 16 -t wav - synth 0.1 sine 300 | lame --quiet - {}")},
    };
    for (const SoundFormat format : {SoundFormat::wav, SoundFormat::ogg, SoundFormat::mp3}) {
        std::vector<std::string> samples;
        for (const auto& [f, path] : sources)
            if (f == format) samples.push_back(read_bytes(path));
        // Two streams one after the other: a chained file, whose second
        // link's headers the mutations reach.
        if (format == SoundFormat::ogg) samples.push_back(samples[0] + samples[1]);
        int decoded = 0;
        FuzzOptions options;
        options.rounds = 600;
        options.seconds = 1.0;
        // Pages whose checksums still hold: the mutated fields reach the decoder.
        if (format == SoundFormat::ogg) options.repair = fix_ogg_crcs;
        fuzz_loop(samples, [&](const std::string& bytes) {
            SampleBuffer buffer;
            std::string reason;
            if (!decode_sound_bytes(format, bytes, buffer, reason)) {
                EXPECT_FALSE(reason.empty());
                return;
            }
            ++decoded;
            SoundSourceInfo info;
            if (logged([&] { convert_samples(buffer, info); }).empty()) {
                EXPECT_EQ(buffer.format, sample_format_s16);
                EXPECT_EQ(buffer.channels, 2);
                EXPECT_EQ(buffer.size % 4, 0u);
                // Touch every byte: a sanitizer build catches a short buffer.
                [[maybe_unused]] volatile uint8_t last = 0;
                for (size_t i = 0; i < buffer.size; ++i) last = buffer.bytes[i];
            }
            release_samples(buffer);
        }, options);
        EXPECT_GT(decoded, 0) << "no mutation decoded at all for format " << int(format);
    }
}

}  // namespace audio_test
