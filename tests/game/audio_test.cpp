// Sound through the real runtime, captured by SDL's disk audio driver: the
// exact samples of a played effect and music, a resampled click train whose
// every click lands in its place, and a missing sound file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "../unit/click_train.h"
#include "game_harness.h"

namespace {

// A 48000 Hz stereo 16-bit WAV written by hand from the format.
std::string wav_48k_stereo(const std::vector<int16_t>& samples) {
    std::string data;
    for (int16_t s : samples) data += le16(uint16_t(s));
    const std::string fmt = le16(1) + le16(2) + le32(48000) + le32(48000 * 4) + le16(4) + le16(16);
    const std::string body = "WAVE" + std::string("fmt ") + le32(16) + fmt + "data" + le32(uint32_t(data.size())) + data;
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

class AudioGame : public GameTest {
protected:
    // Runs the game with its mixed output written to "out.raw".
    GameRun run_with_output() {
        return run({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", (dir / "out.raw").string()}});
    }

    std::vector<int16_t> output() const {
        const std::string raw = read_file("out.raw");
        std::vector<int16_t> samples(raw.size() / 2);
        std::memcpy(samples.data(), raw.data(), samples.size() * 2);
        return samples;
    }
};

bool contains(const std::vector<int16_t>& haystack, const std::vector<int16_t>& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

}  // namespace

// An effect at half the effects volume, panned fully left, and music at full
// volume: each reaches the output with the mixer's integer arithmetic.
TEST_F(AudioGame, PlayedSoundsReachTheOutputExactly) {
    std::vector<int16_t> effect, tune;
    for (int i = 0; i < 2400; ++i) effect.insert(effect.end(), {int16_t(i * 11 - 13000), int16_t(7000 - i * 5)});
    for (int i = 0; i < 2400; ++i) tune.insert(tune.end(), {int16_t(i * 3 - 3600), int16_t(i % 97 * 100)});
    write_packed_file("effect.wav", wav_48k_stereo(effect));
    write_packed_file("tune.wav", wav_48k_stereo(tune));
    write_main(
        "newsfx('effect', 'effect.wav') newmus('tune', 'tune.wav')\n"
        "sfxvol(0.5)\n"
        "log('effect on ' .. sfx('effect', nil, 1, -1))\n"
        "local started\n"
        "function _update()\n"
        "  if t() > 0.3 and not started then started = true log('tune on ' .. music('tune', 5)) end\n"
        "  if t() > 0.7 then stop() end\n"
        "end\n");
    GameRun r = run_with_output();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . Successfully opened audio device 'System audio output device'.",
                                                 "  . Audio system initialized.", "  . effect on 0", "  . tune on 5"}))
        << r.log;

    // Half volume: (x x 64) >> 7; pan -1 leaves the left and silences the right.
    std::vector<int16_t> halved;
    for (size_t i = 0; i < effect.size(); i += 2) halved.insert(halved.end(), {int16_t(effect[i] >> 1), 0});
    const std::vector<int16_t> out = output();
    ASSERT_GT(out.size(), 48000u * 2 / 2) << "at least half a second of output";
    EXPECT_TRUE(contains(out, halved)) << "the effect at half volume, panned left";
    EXPECT_TRUE(contains(out, tune)) << "the music unchanged";
}

// A 12-s click train at 44100 Hz made by sox, played as an effect: in the
// mixed output every click lands where its place in the file puts it at
// 48000 Hz, within 0.15 of a frame, up to the last one 10 ms before the end.
// A quiet effect on the left only, longer than the clicks, tells the game
// when the clicks are over; the clicks are measured on the right.
TEST_F(AudioGame, ResampledClicksLandOnTheirPlacesInTheOutput) {
    const std::string made = (dir / "made.wav").string();
    std::string command = click_train::sox_command(44100, 2);
    command.replace(command.find("{}"), 2, "'" + made + "'");
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command << " (scripts/setup.sh installs sox)";
    const std::string clicks = read_file("made.wav");
    const size_t data = clicks.find("data");
    ASSERT_NE(data, std::string::npos);
    std::vector<int16_t> source((clicks.size() - data - 8) / 2);
    std::memcpy(source.data(), clicks.data() + data + 8, source.size() * 2);
    const std::vector<double> sources = click_train::click_places(source.data(), source.size() / 2, 2, 66);
    ASSERT_EQ(sources.size(), 45u);
    ASSERT_GT(sources.back(), source.size() / 2 - 0.011 * 44100) << "a click 10 ms before the end";
    write_packed_file("clicks.wav", clicks);
    // Thirty seconds at 8000 Hz, mono, 8 bits, a constant level.
    const std::string level(30 * 8000, char(0x90));
    const std::string fmt = le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8);
    write_packed_file("timer.wav", "RIFF" + le32(uint32_t(4 + 24 + 8 + level.size())) + "WAVEfmt " + le32(16) + fmt +
                                       "data" + le32(uint32_t(level.size())) + level);
    write_main(
        "newsfx('clicks', 'clicks.wav') newsfx('timer', 'timer.wav')\n"
        "log('timer on ' .. sfx('timer', 1, 0.1, -1))\n"
        "log('clicks on ' .. sfx('clicks', 0))\n"
        "local seen\n"
        "function _update()\n"
        "  local played = chnlprog(1)\n"
        "  if played > sfxlen('clicks') + 0.1 or (seen and played == 0) then log('clicks over') stop() end\n"
        "  seen = seen or played > 0\n"
        "end\n");
    // The driver writes a buffer every 2 ms instead of in real time.
    GameRun r = run({{"SDL_AUDIODRIVER", "disk"},
                          {"SDL_DISKAUDIOFILE", (dir / "out.raw").string()},
                          {"SDL_DISKAUDIODELAY", "2"}});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
    ASSERT_TRUE(lines_in_order(lines_of(r.log), {"  . timer on 1", "  . clicks on 0", "  . clicks over"})) << r.log;

    const std::vector<int16_t> out = output();
    // The first click in the output gives where the sound started, which
    // is a whole output frame.
    const std::vector<double> heard = click_train::click_places(out.data() + 1, out.size() / 2, 2, 72);
    ASSERT_EQ(heard.size(), sources.size());
    const double start = std::round(heard[0] - sources[0] * 48000 / 44100);
    for (size_t i = 0; i < sources.size(); ++i) {
        const double wanted = start + sources[i] * 48000 / 44100;
        const double place = click_train::centroid(out.data() + 1, out.size() / 2, 2, size_t(std::lround(wanted)), 72);
        EXPECT_NEAR(place, wanted, 0.15) << "click " << i << " of " << sources.size();
    }
}

// A sound file that is missing is an error: the game stops as crashed.
TEST_F(AudioGame, AMissingSoundFileStopsTheGame) {
    write_main("newsfx('x', 'nowhere.wav')\nlog('not reached')\n");
    GameRun r = run();
    EXPECT_FALSE(r.timed_out);
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_GE(find_line(lines, "ERR Could not find 'nowhere.wav'."), 0) << r.log;
    EXPECT_EQ(find_line(lines, "  . not reached"), -1);
}
