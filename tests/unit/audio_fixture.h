// The audio tests' world: no output device unless a test opens one (tests
// mix by hand), a cross-fade clock the test sets, a packed project holding
// the test's packed sounds, a folder for sound files on disk, and sound
// files made by hand from the WAV format or by independent encoders (sox,
// lame, espeak-ng).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/sounds.h"
#include "files/packed_project.h"
#include "files/packed_project_format.h"
#include "files/watch.h"
#include "log_capture.h"
#include "process_state.h"

namespace audio_test {

inline uint32_t clock_now = 0;
inline uint32_t test_clock() { return clock_now; }

inline std::string le16(uint32_t n) { return {char(n), char(n >> 8)}; }
inline std::string le32(uint32_t n) { return {char(n), char(n >> 8), char(n >> 16), char(n >> 24)}; }

// A PCM WAV file written by hand from the format: RIFF header, "fmt " chunk
// (format tag 1, or 3 for float), "data" chunk.
inline std::string wav_with_data(int channels, int rate, int bits, const std::string& data, int format_tag = 1) {
    const int block = channels * bits / 8;
    std::string fmt = le16(format_tag) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits);
    std::string body = "WAVE" + std::string("fmt ") + le32(16) + fmt + "data" + le32(uint32_t(data.size())) + data;
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

inline std::string wav_16(int channels, int rate, const std::vector<int16_t>& samples) {
    std::string data;
    for (int16_t s : samples) data += le16(uint16_t(s));
    return wav_with_data(channels, rate, 16, data);
}

// Runs an encoder through the shell; true when it exited with 0.
inline bool run_tool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Mixes that many frames through the mixer, as interleaved samples.
inline std::vector<int16_t> mix_frames(int frames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    mix_audio(reinterpret_cast<uint8_t*>(out.data()), frames * 4);
    return out;
}

// The left samples of mixed output.
inline std::vector<int> lefts(const std::vector<int16_t>& out) {
    std::vector<int> left;
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    return left;
}

// A sound over samples the test owns.
inline Sound sound_over(std::vector<int16_t>& samples, uint8_t volume = full_volume) {
    Sound sound;
    sound.samples = samples.data();
    sound.frames = uint32_t(samples.size() / 2);
    sound.volume = volume;
    sound.frequency = 48000;
    return sound;
}

class AudioTest : public ProcessStateTest {
protected:
    void SetUp() override {
        for (Channel& channel : mixer().channels) channel = Channel{};
        mixer().sfx_volume = mixer().music_volume = full_volume;
        clock_now = 0;
        set_mixer_clock(test_clock);
        pack({});
    }

    void TearDown() override {
        // Sounds loaded from files are watched, and their folder goes below:
        // a later test's watch pass would fail to reload them and stop its
        // game as crashed.
        logged([] {
            unload_all_sounds();
            watch_reset();
        });
        unload_packed_data();
        set_mixer_clock(nullptr);
    }

    // Loads a packed project holding these records (and a main script).
    void pack(const std::vector<PackedRecordSource>& records) {
        PackedProjectSource project{"Audio Test", "Zelto Tests", "main.lua", records};
        project.records.push_back({"main.lua", "", false});
        std::string file, error;
        ASSERT_TRUE(encode_packed_project(project, 7, file, error)) << error;
        std::string path = (dir / "data.zlt").string();
        std::ofstream(path, std::ios::binary) << file;
        logged([&] {
            unload_packed_data();
            load_packed_data(path);
        });
        ASSERT_TRUE(project_loaded());
    }

    // Writes a file into the test's folder; its absolute path.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Makes a file with an encoder command in which {} stands for the path.
    std::string make(const std::string& name, std::string command) {
        const std::string path = (dir / name).string();
        command.replace(command.find("{}"), 2, "'" + path + "'");
        EXPECT_TRUE(run_tool(command)) << "could not run: " << command << " (scripts/setup.sh installs it)";
        return path;
    }

    // Loads a sound effect quietly; its name or "".
    std::string quiet_sfx(const std::string& path, const std::string& name, double volume = 1.0) {
        std::string result;
        logged([&] { result = load_sfx(path, name, volume, false); });
        return result;
    }
    std::string quiet_music(const std::string& path, const std::string& name, double volume = 1.0) {
        std::string result;
        logged([&] { result = load_music(path, name, volume, false); });
        return result;
    }

    CurrentTestFolder folder;
    const std::filesystem::path& dir = folder.path();
};

// The log lines without the packed project's "Loading <name>" lines.
inline std::vector<std::string> without_loading(std::vector<std::string> lines) {
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("  . Loading "); });
    return lines;
}

}  // namespace audio_test
