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

// Output frames a conversion must give: the source's duration at 48000 Hz,
// rounded up.
uint64_t expected_frames(const SampleBuffer& source) {
    const uint64_t frame_bytes = uint64_t(SDL_AUDIO_BITSIZE(source.format) / 8) * uint64_t(source.channels);
    const uint64_t frames = source.size / frame_bytes;
    return (frames * output_frequency + uint64_t(source.frequency) - 1) / uint64_t(source.frequency);
}

// Puts the whole buffer into the stream and takes what it gives, in pieces:
// SDL takes at most an int's worth of bytes per call.
bool stream_through(SDL_AudioStream* stream, const uint8_t* bytes, size_t length, uint8_t*& out, size_t& size,
                    size_t& capacity) {
    constexpr size_t piece = 1 << 20;
    for (size_t from = 0; from < length; from += piece) {
        if (SDL_AudioStreamPut(stream, bytes + from, int(std::min(piece, length - from))) != 0) return false;
        if (!drain_stream(stream, out, size, capacity)) return false;
    }
    return true;
}

bool convert_stream(const SampleBuffer& source, uint8_t*& out, size_t& size) {
    StreamCloser stream{SDL_NewAudioStream(SDL_AudioFormat(source.format), Uint8(source.channels), source.frequency,
                                           AUDIO_S16LSB, output_channels, output_frequency)};
    if (!stream.stream) return false;
    size_t capacity = 0;
    if (!stream_through(stream.stream, source.bytes, source.size, out, size, capacity)) return false;
    // SDL's resampler holds back the last few hundred frames even when the
    // stream is flushed: silence after the sound pushes them through, and
    // the output is cut back to the sound's own length. Only rates from
    // lowest_streamed_rate come here, so this tail stays under a second of
    // output whatever the source rate.
    const size_t frame_bytes = size_t(SDL_AUDIO_BITSIZE(source.format) / 8) * size_t(source.channels);
    const size_t padding = (1024 + size_t(source.frequency) / 16) * frame_bytes;
    const std::vector<uint8_t> silence = silence_of(source.format, padding);
    if (SDL_AudioStreamPut(stream.stream, silence.data(), int(silence.size())) != 0) return false;
    if (SDL_AudioStreamFlush(stream.stream) != 0) return false;
    if (!drain_stream(stream.stream, out, size, capacity)) return false;
    size = std::min<uint64_t>(size, expected_frames(source) * 4);
    return true;
}

// Below this rate SDL's resampler works through its whole look-ahead of
// hundreds of source frames, tens of seconds of output at a few hertz, before
// it gives the first frame: such sounds are resampled here instead.
constexpr int lowest_streamed_rate = 1000;

// Sample formats and channels through SDL at the source's own rate, then
// straight lines between neighbouring frames up to 48000 Hz: the work is
// bounded by the output.
bool convert_low_rate(const SampleBuffer& source, uint8_t*& out, size_t& size) {
    StreamCloser stream{SDL_NewAudioStream(SDL_AudioFormat(source.format), Uint8(source.channels), source.frequency,
                                           AUDIO_S16LSB, output_channels, source.frequency)};
    if (!stream.stream) return false;
    uint8_t* frames_bytes = nullptr;
    size_t frames_size = 0, capacity = 0;
    const bool ok = stream_through(stream.stream, source.bytes, source.size, frames_bytes, frames_size, capacity) &&
                    SDL_AudioStreamFlush(stream.stream) == 0 &&
                    drain_stream(stream.stream, frames_bytes, frames_size, capacity);
    const uint64_t frames = frames_size / 4;
    const uint64_t wanted = expected_frames(source);
    if (ok && frames > 0 && wanted > 0) {
        out = static_cast<uint8_t*>(SDL_malloc(size_t(wanted) * 4));
        if (!out) SDL_OutOfMemory();
    }
    if (out) {
        const auto* in = reinterpret_cast<const int16_t*>(frames_bytes);
        auto* result = reinterpret_cast<int16_t*>(out);
        const uint64_t rate = uint64_t(source.frequency);
        for (uint64_t i = 0; i < wanted; ++i) {
            // Source position i * rate / 48000 as a whole frame and 48000ths.
            const uint64_t from = std::min(i * rate / output_frequency, frames - 1);
            const uint64_t part = i * rate % output_frequency, to = std::min(from + 1, frames - 1);
            for (int side = 0; side < 2; ++side) {
                const int64_t a = in[2 * from + side], b = in[2 * to + side];
                result[2 * i + side] = int16_t(a + (b - a) * int64_t(part) / int64_t(output_frequency));
            }
        }
        size = size_t(wanted) * 4;
    }
    SDL_free(frames_bytes);
    return out != nullptr || (ok && (frames == 0 || wanted == 0));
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

bool valid_source(const SampleBuffer& buffer) {
    // Rates far above any real recording are refused: pushing the
    // resampler's tail through would take a flood of silence.
    return buffer.channels > 0 && buffer.channels <= 255 && buffer.frequency > 0 && buffer.frequency <= 1000000 &&
           SDL_AUDIO_BITSIZE(buffer.format) >= 8;
}

uint64_t converted_size(const SampleBuffer& buffer) {
    return valid_source(buffer) ? expected_frames(buffer) * 4 : 0;
}

bool convert_to_output(SampleBuffer& buffer, std::string& error) {
    uint8_t* converted = nullptr;
    size_t size = 0;
    const bool valid = valid_source(buffer);
    bool ok = valid && (buffer.frequency < lowest_streamed_rate ? convert_low_rate(buffer, converted, size)
                                                                : convert_stream(buffer, converted, size));
    error = valid ? SDL_GetError() : "Invalid source format.";
    // Anything short of the whole sound is a failure, never a shorter sound.
    const uint64_t wanted = valid ? expected_frames(buffer) * 4 : 0;
    if (ok && size != wanted) {
        ok = false;
        error = "The conversion gave " + std::to_string(size) + " of " + std::to_string(wanted) + " bytes.";
    }
    if (!ok) {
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
