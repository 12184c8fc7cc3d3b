// Converting ten seconds of 44100 Hz stereo noise to the output format, as
// a sound's load does: our resampler over the whole sound, against SDL's
// audio stream resampling the same samples in pieces (with silence after
// them to push its last frames through), which was the conversion before.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/audio_samples.h"

namespace {

constexpr int source_rate = 44100;
constexpr size_t source_frames = size_t(source_rate) * 10;

const std::vector<int16_t>& noise() {
    static const std::vector<int16_t> samples = [] {
        std::mt19937 random(5);
        std::vector<int16_t> made(source_frames * 2);
        for (int16_t& v : made) v = int16_t(int(random() % 40000) - 20000);
        return made;
    }();
    return samples;
}

// The source as a decoder hands it over, in a buffer of its own.
SampleBuffer fresh_source() {
    const size_t size = noise().size() * 2;
    auto* bytes = static_cast<uint8_t*>(std::malloc(size));
    std::memcpy(bytes, noise().data(), size);
    return SampleBuffer{bytes, size, false, sample_format_s16, 2, source_rate};
}

void BM_convert_10s_44100_stereo(benchmark::State& state) {
    for (auto _ : state) {
        SampleBuffer buffer = fresh_source();
        std::string error;
        if (!convert_to_output(buffer, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(buffer.bytes);
        release_samples(buffer);
    }
}
BENCHMARK(BM_convert_10s_44100_stereo)->Unit(benchmark::kMillisecond);

void BM_sdl_stream_10s_44100_stereo(benchmark::State& state) {
    std::vector<uint8_t> out((source_frames * 48000 / source_rate + 48000) * 4);
    const std::vector<uint8_t> silence((1024 + source_rate / 16) * 4, 0);
    for (auto _ : state) {
        SampleBuffer buffer = fresh_source();
        SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16LSB, 2, source_rate, AUDIO_S16LSB, 2, 48000);
        size_t size = 0;
        const auto drain = [&] {
            const int got = SDL_AudioStreamGet(stream, out.data() + size, int(out.size() - size));
            size += size_t(std::max(got, 0));
        };
        for (size_t from = 0; from < buffer.size; from += 1 << 20) {
            SDL_AudioStreamPut(stream, buffer.bytes + from, int(std::min<size_t>(1 << 20, buffer.size - from)));
            drain();
        }
        SDL_AudioStreamPut(stream, silence.data(), int(silence.size()));
        SDL_AudioStreamFlush(stream);
        drain();
        SDL_FreeAudioStream(stream);
        benchmark::DoNotOptimize(out.data());
        release_samples(buffer);
    }
}
BENCHMARK(BM_sdl_stream_10s_44100_stereo)->Unit(benchmark::kMillisecond);

}  // namespace
