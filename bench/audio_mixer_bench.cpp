// Mixing one second of output (48000 frames, in the 1024-frame buffers the
// device asks for) with all 16 channels busy: effects at varied volume, pan
// and speed, music, and one cross-fade. Beside it, the least any mixer of
// 16 streams must do: each sample scaled by one gain, summed in 32 bits and
// clamped. The counter core_percent is the share of one core's second (CPU
// time) that one second of output takes; Google Benchmark prints it with an
// "s" because it is an inverted rate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "audio/mixer.h"

namespace {

constexpr int frames_per_second = 48000;
constexpr int buffer_frames = 1024;

// Two seconds of noise for each of 17 sounds, so nothing ends during a run.
std::vector<std::vector<int16_t>>& sound_samples() {
    static std::vector<std::vector<int16_t>> samples = [] {
        std::mt19937 random(11);
        std::vector<std::vector<int16_t>> all(channel_count + 1);
        for (auto& s : all) {
            s.resize(size_t(2 * frames_per_second) * 2);
            for (int16_t& v : s) v = int16_t(int(random() % 40000) - 20000);
        }
        return all;
    }();
    return samples;
}

std::vector<Sound>& sounds() {
    static std::vector<Sound> all = [] {
        std::vector<Sound> made;
        for (auto& s : sound_samples()) {
            Sound sound;
            sound.samples = s.data();
            sound.frames = uint32_t(s.size() / 2);
            sound.volume = 120;
            sound.frequency = frames_per_second;
            made.push_back(sound);
        }
        return made;
    }();
    return all;
}

void set_busy_channels() {
    MixerState& m = mixer();
    m.sfx_volume = 110;
    m.music_volume = 100;
    const uint32_t speeds[] = {0x10000, 0x10000, 0x8000, 0x18000, 0x10000, 0xC000, 0x10000, 0x14000};
    for (int i = 0; i < channel_count; ++i) {
        Channel& c = m.channels[i];
        c = Channel{};
        c.current = &sounds()[size_t(i)];
        c.speed = speeds[i % 8];
        c.pan = int8_t(i * 16 - 120);
        c.volume = uint8_t(60 + i * 4);
    }
    // Two music channels, one of them cross-fading for a minute.
    m.channels[14].music = true;
    m.channels[14].loop = true;
    m.channels[15].music = true;
    m.channels[15].next = &sounds()[channel_count];
    m.channels[15].fade = 60000;
    m.channels[15].fade_start = mixer_ticks();
}

void BM_MixOneSecondOf16BusyChannels(benchmark::State& state) {
    std::vector<uint8_t> buffer(buffer_frames * 4);
    for (auto _ : state) {
        set_busy_channels();
        for (int done = 0; done < frames_per_second; done += buffer_frames) {
            const int frames = std::min(buffer_frames, frames_per_second - done);
            mix_audio(buffer.data(), frames * 4);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.counters["core_percent"] =
        benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixOneSecondOf16BusyChannels)->Unit(benchmark::kMillisecond);

// The floor: 16 streams at normal speed, one gain each, summed and clamped.
void BM_ReferenceSumOf16Streams(benchmark::State& state) {
    std::vector<int16_t> out(buffer_frames * 2);
    std::vector<int32_t> sum(buffer_frames * 2);
    for (auto _ : state) {
        for (int done = 0; done < frames_per_second; done += buffer_frames) {
            const int samples = std::min(buffer_frames, frames_per_second - done) * 2;
            std::fill(sum.begin(), sum.begin() + samples, 0);
            for (int c = 0; c < channel_count; ++c) {
                const int16_t* in = sound_samples()[size_t(c)].data() + size_t(done) * 2;
                const int32_t gain = 60 + c * 4;
                for (int i = 0; i < samples; ++i) sum[size_t(i)] += (in[i] * gain) >> 7;
            }
            for (int i = 0; i < samples; ++i) out[size_t(i)] = int16_t(std::clamp(sum[size_t(i)], -32768, 32767));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["core_percent"] =
        benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReferenceSumOf16Streams)->Unit(benchmark::kMillisecond);

}  // namespace
