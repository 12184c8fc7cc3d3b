// Ogg Vorbis decoding to interleaved signed 16-bit samples, the whole
// stream at once, through libvorbisfile. It stands in for stb_vorbis, whose
// set-up frees pointers it never allocated when a damaged file makes an
// allocation fail; libvorbisfile refuses such files cleanly.
#pragma once

#include <cstddef>
#include <cstdint>

// Results below 1, as stb_vorbis gives them.
constexpr int ogg_error_format = -1;
constexpr int ogg_error_memory = -2;
constexpr int ogg_error_limit = -3;  // the samples would pass the byte limit

struct OggSamples {
    int16_t* samples = nullptr;  // C runtime's allocation; the caller frees it
    int channels = 0;
    int frequency = 0;
};

// The number of frames decoded (samples per channel), or 0 or a negative
// error with nothing to free. A chained stream ends where its format changes.
long decode_ogg_bytes(const uint8_t* bytes, size_t size, OggSamples& out, size_t byte_limit = SIZE_MAX);
