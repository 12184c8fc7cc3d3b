// MP3 decoding to interleaved signed 16-bit samples, the whole stream at
// once, through libmpg123. Encoder delay and padding recorded in the file's
// info frame are cut off, so the length is frame-accurate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Non-zero results of the decoder.
constexpr int mp3_error_memory = -2;
constexpr int mp3_error_io = -3;
constexpr int mp3_error_decode = -5;  // no frame could be decoded
constexpr int mp3_error_limit = -6;   // the samples, or the file, would pass the byte limit

struct Mp3Samples {
    int16_t* samples = nullptr;  // C runtime's allocation; the caller frees it
    size_t sample_count = 0;     // all channels together
    int channels = 0;
    int frequency = 0;
};

// 0 on success, else one of the errors above (nothing to free then).
int decode_mp3_bytes(const uint8_t* bytes, size_t size, Mp3Samples& out, size_t byte_limit = SIZE_MAX);
int decode_mp3_path(const std::string& path, Mp3Samples& out, size_t byte_limit = SIZE_MAX);
