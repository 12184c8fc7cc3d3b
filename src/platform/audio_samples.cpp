#include "platform/audio_samples.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/audio_device.h"
#include "platform/audio_resample.h"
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

size_t frame_bytes_of(const SampleBuffer& source) {
    return size_t(SDL_AUDIO_BITSIZE(source.format) / 8) * size_t(source.channels);
}

// A trailing part of a frame is no frame.
uint64_t source_frames(const SampleBuffer& source) { return source.size / frame_bytes_of(source); }

// Output frames a conversion must give: the source's duration at 48000 Hz,
// rounded up.
uint64_t expected_frames(const SampleBuffer& source) {
    return (source_frames(source) * output_frequency + uint64_t(source.frequency) - 1) / uint64_t(source.frequency);
}

// Source frames handed to SDL at a time.
constexpr size_t piece_frames = 1 << 16;

// Takes the source through SDL at its own rate into `format`, in stereo,
// handing each converted piece to `take`. SDL refuses a piece that ends
// within a frame, so every piece is whole frames; SDL keeps no state between
// them at an unchanged rate.
template <typename Take>
bool convert_pieces(const SampleBuffer& source, SDL_AudioFormat format, Take take) {
    StreamCloser stream{SDL_NewAudioStream(SDL_AudioFormat(source.format), Uint8(source.channels), source.frequency,
                                           format, output_channels, source.frequency)};
    if (!stream.stream) return false;
    const size_t frame_bytes = frame_bytes_of(source);
    const size_t length = size_t(source_frames(source)) * frame_bytes;
    std::vector<uint8_t> converted;
    for (size_t from = 0; from < length; from += piece_frames * frame_bytes) {
        if (SDL_AudioStreamPut(stream.stream, source.bytes + from,
                               int(std::min(piece_frames * frame_bytes, length - from))) != 0)
            return false;
        const int ready = SDL_AudioStreamAvailable(stream.stream);
        if (ready <= 0) continue;
        converted.resize(size_t(ready));
        const int got = SDL_AudioStreamGet(stream.stream, converted.data(), ready);
        if (got < 0) return false;
        if (!take(converted.data(), size_t(got))) return false;
    }
    return true;
}

// Formats and channels only: the source is at 48000 Hz already.
bool convert_same_rate(const SampleBuffer& source, uint8_t* out, size_t& size) {
    const size_t capacity = size;
    size = 0;
    return convert_pieces(source, AUDIO_S16LSB, [&](const uint8_t* bytes, size_t length) {
        if (length > capacity - size) return SDL_SetError("The conversion gave more than the sound.") == 0;
        std::memcpy(out + size, bytes, length);
        size += length;
        return true;
    });
}

// The whole sound in one resampling: each piece SDL gives, as floats at the
// source's rate, goes on the same timeline.
bool convert_resampled(const SampleBuffer& source, uint8_t* out, size_t& size) {
    StereoResampler resampler = start_resampling(source.frequency, output_frequency, source_frames(source));
    auto* result = reinterpret_cast<int16_t*>(out);
    const bool ok = convert_pieces(source, AUDIO_F32SYS, [&](const uint8_t* bytes, size_t length) {
        resample_piece(resampler, reinterpret_cast<const float*>(bytes), length / 8, result);
        return true;
    });
    if (!ok) return false;
    if (resampler.fed < resampler.source_frames) return SDL_SetError("The conversion lost part of the sound.") == 0;
    size = size_t(resampler.next_output) * 4;
    return true;
}

// Below this rate a sound is a handful of points a second: straight lines
// between them, rather than a sinc's ripples swinging between points that
// far apart.
constexpr int lowest_resampled_rate = 1000;

// Sample formats and channels through SDL at the source's own rate, then
// straight lines between neighbouring frames up to 48000 Hz.
bool convert_low_rate(const SampleBuffer& source, uint8_t* out, size_t& size) {
    std::vector<int16_t> in;
    const bool ok = convert_pieces(source, AUDIO_S16LSB, [&](const uint8_t* bytes, size_t length) {
        const size_t at = in.size();
        in.resize(at + length / 2);
        std::memcpy(in.data() + at, bytes, length / 2 * 2);
        return true;
    });
    if (!ok) return false;
    const uint64_t frames = in.size() / 2;
    const uint64_t wanted = size / 4;
    auto* result = reinterpret_cast<int16_t*>(out);
    const uint64_t rate = uint64_t(source.frequency);
    for (uint64_t i = 0; i < wanted && frames > 0; ++i) {
        // Source position i * rate / 48000 as a whole frame and 48000ths.
        const uint64_t from = std::min(i * rate / output_frequency, frames - 1);
        const uint64_t part = i * rate % output_frequency, to = std::min(from + 1, frames - 1);
        for (int side = 0; side < 2; ++side) {
            const int64_t a = in[2 * from + side], b = in[2 * to + side];
            result[2 * i + side] = int16_t(a + (b - a) * int64_t(part) / int64_t(output_frequency));
        }
    }
    size = frames > 0 ? size_t(wanted) * 4 : 0;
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

bool valid_source(const SampleBuffer& buffer) {
    // Rates far above any real recording are refused: each output frame
    // would lean on thousands of source frames.
    return buffer.channels > 0 && buffer.channels <= 255 && buffer.frequency > 0 && buffer.frequency <= 1000000 &&
           SDL_AUDIO_BITSIZE(buffer.format) >= 8;
}

uint64_t converted_size(const SampleBuffer& buffer) {
    return valid_source(buffer) ? expected_frames(buffer) * 4 : 0;
}

bool convert_to_output(SampleBuffer& buffer, std::string& error) {
    const bool valid = valid_source(buffer);
    const uint64_t wanted = valid ? expected_frames(buffer) * 4 : 0;
    // The whole output at once, the size the caller held from the budget.
    uint8_t* converted = wanted > 0 ? static_cast<uint8_t*>(SDL_malloc(size_t(wanted))) : nullptr;
    size_t size = size_t(wanted);
    bool ok = valid && (wanted == 0 || converted);
    if (valid && !ok) SDL_OutOfMemory();
    if (ok && wanted > 0) {
        if (buffer.frequency == output_frequency) {
            ok = convert_same_rate(buffer, converted, size);
        } else {
            ok = buffer.frequency < lowest_resampled_rate ? convert_low_rate(buffer, converted, size)
                                                          : convert_resampled(buffer, converted, size);
        }
    }
    error = valid ? SDL_GetError() : "Invalid source format.";
    // Anything short of the whole sound is a failure, never a shorter sound.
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
