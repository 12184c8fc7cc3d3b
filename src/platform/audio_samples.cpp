#include "platform/audio_samples.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/audio_device.h"
#include "platform/read_file.h"

namespace {

struct StreamCloser {
    SDL_AudioStream* stream;
    ~StreamCloser() {
        if (stream) SDL_FreeAudioStream(stream);
    }
};

bool take_wav(SDL_RWops* source, SampleBuffer& out, std::string& error) {
    SDL_AudioSpec format{};
    Uint8* bytes = nullptr;
    Uint32 length = 0;
    // SDL closes the source in every case.
    if (!source || !SDL_LoadWAV_RW(source, 1, &format, &bytes, &length)) {
        error = SDL_GetError();
        return false;
    }
    out = SampleBuffer{bytes, length, true, format.format, format.channels, format.freq};
    return true;
}

// Appends what the stream has ready to `out`, growing it with SDL's allocator.
bool drain_stream(SDL_AudioStream* stream, uint8_t*& out, size_t& size, size_t& capacity) {
    const int ready = SDL_AudioStreamAvailable(stream);
    if (ready <= 0) return true;
    if (size + size_t(ready) > capacity) {
        const size_t wanted = std::max(capacity * 2, size + size_t(ready));
        void* grown = SDL_realloc(out, wanted);
        if (!grown) {
            SDL_OutOfMemory();
            return false;
        }
        out = static_cast<uint8_t*>(grown);
        capacity = wanted;
    }
    const int got = SDL_AudioStreamGet(stream, out + size, ready);
    if (got < 0) return false;
    size += size_t(got);
    return true;
}

// Unsigned formats are silent at half scale.
std::vector<uint8_t> silence_of(uint32_t format, size_t size) {
    std::vector<uint8_t> silence(size, 0);
    if (format == AUDIO_U8) std::fill(silence.begin(), silence.end(), 0x80);
    if (format == AUDIO_U16LSB || format == AUDIO_U16MSB)
        for (size_t i = format == AUDIO_U16LSB ? 1 : 0; i < size; i += 2) silence[i] = 0x80;
    return silence;
}

bool convert_stream(const SampleBuffer& source, uint8_t*& out, size_t& size) {
    StreamCloser stream{SDL_NewAudioStream(SDL_AudioFormat(source.format), Uint8(source.channels), source.frequency,
                                           AUDIO_S16LSB, output_channels, output_frequency)};
    if (!stream.stream) return false;
    // Fed in pieces: SDL takes at most an int's worth of bytes per call.
    constexpr size_t piece = 1 << 20;
    size_t capacity = 0;
    for (size_t from = 0; from < source.size; from += piece) {
        const size_t length = std::min(piece, source.size - from);
        if (SDL_AudioStreamPut(stream.stream, source.bytes + from, int(length)) != 0) return false;
        if (!drain_stream(stream.stream, out, size, capacity)) return false;
    }
    // SDL's resampler holds back the last few hundred frames even when the
    // stream is flushed: silence after the sound pushes them through, and
    // the output is cut back to the sound's own length.
    const size_t frame_bytes = size_t(SDL_AUDIO_BITSIZE(source.format) / 8) * size_t(source.channels);
    const size_t padding = (1024 + size_t(source.frequency) / 16) * frame_bytes;
    const std::vector<uint8_t> silence = silence_of(source.format, padding);
    if (SDL_AudioStreamPut(stream.stream, silence.data(), int(silence.size())) != 0) return false;
    if (SDL_AudioStreamFlush(stream.stream) != 0) return false;
    if (!drain_stream(stream.stream, out, size, capacity)) return false;
    const uint64_t frames = source.size / frame_bytes;
    const uint64_t expected = (frames * output_frequency + uint64_t(source.frequency) - 1) / uint64_t(source.frequency);
    size = std::min<uint64_t>(size, expected * 4);
    return true;
}

}  // namespace

void release_samples(SampleBuffer& buffer) {
    if (buffer.allocated_by_sdl) {
        SDL_free(buffer.bytes);
    } else {
        std::free(buffer.bytes);
    }
    buffer.bytes = nullptr;
    buffer.size = 0;
    buffer.allocated_by_sdl = false;
}

size_t wav_chunks_fitted(std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return 0;
    size_t fitted = 0;
    size_t at = 12;
    while (bytes.size() - at >= 8) {
        auto* length_bytes = reinterpret_cast<uint8_t*>(bytes.data() + at + 4);
        uint32_t length = uint32_t(length_bytes[0]) | uint32_t(length_bytes[1]) << 8 |
                          uint32_t(length_bytes[2]) << 16 | uint32_t(length_bytes[3]) << 24;
        const size_t left = bytes.size() - at - 8;
        if (length > left) {
            length = uint32_t(left);
            for (int i = 0; i < 4; ++i) length_bytes[i] = uint8_t(length >> (8 * i));
            ++fitted;
        }
        at += 8 + size_t(length) + (length & 1);
        if (at > bytes.size()) break;
    }
    return fitted;
}

bool load_wav_bytes(const std::string& bytes, SampleBuffer& out, std::string& error) {
    if (bytes.size() > size_t(INT32_MAX)) {
        error = "The file is too large.";
        return false;
    }
    // SDL reserves each chunk's declared length before reading it: a few
    // bytes declaring gigabytes would be gigabytes.
    std::string fitted = bytes;
    wav_chunks_fitted(fitted);
    return take_wav(SDL_RWFromConstMem(fitted.data(), int(fitted.size())), out, error);
}

bool load_wav_path(const std::string& path, SampleBuffer& out, std::string& error, size_t byte_limit) {
    std::string bytes;
    if (const int failed = read_whole_file(path, bytes, byte_limit)) {
        error = failed == EFBIG ? "The file is too large." : "Couldn't open " + path;
        return false;
    }
    return load_wav_bytes(bytes, out, error);
}

bool convert_to_output(SampleBuffer& buffer, std::string& error) {
    uint8_t* converted = nullptr;
    size_t size = 0;
    // Rates far above any real recording are refused: pushing the
    // resampler's tail through would take a flood of silence.
    const bool valid = buffer.channels > 0 && buffer.channels <= 255 && buffer.frequency > 0 &&
                       buffer.frequency <= 1000000 && SDL_AUDIO_BITSIZE(buffer.format) >= 8;
    const bool ok = valid && convert_stream(buffer, converted, size);
    if (!ok) {
        error = valid ? SDL_GetError() : "Invalid source format.";
        SDL_free(converted);
        converted = nullptr;
        size = 0;
    }
    release_samples(buffer);
    buffer.bytes = converted;
    buffer.size = size;
    buffer.allocated_by_sdl = true;
    if (ok) {
        buffer.format = sample_format_s16;
        buffer.channels = output_channels;
        buffer.frequency = output_frequency;
    }
    return ok;
}
