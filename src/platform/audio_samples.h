// Sample buffers as decoders hand them over, WAV files through SDL, and the
// conversion of any buffer to the output format (signed 16-bit little-endian
// stereo at 48000 Hz): formats and channels through SDL, rates on one
// timeline of our own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// SDL's numbers for sample formats; they also appear in the engine's log.
constexpr uint32_t sample_format_u8 = 0x0008;
constexpr uint32_t sample_format_s16 = 0x8010;
constexpr uint32_t sample_format_f32 = 0x8120;

// Interleaved samples of one sound. The buffer belongs to whoever holds the
// record and is released by release_samples.
struct SampleBuffer {
    uint8_t* bytes = nullptr;
    size_t size = 0;           // in bytes
    bool allocated_by_sdl = false;  // SDL_free, else the C runtime's free
    uint32_t format = 0;
    int channels = 0;
    int frequency = 0;
};

void release_samples(SampleBuffer& buffer);

// A WAV file in memory or on disk (read up to `byte_limit` bytes); false
// with SDL's reason. A chunk declaring more bytes than the file holds after
// it is read as the bytes there are.
bool load_wav_bytes(const std::string& bytes, SampleBuffer& out, std::string& error);
bool load_wav_path(const std::string& path, SampleBuffer& out, std::string& error, size_t byte_limit = SIZE_MAX);
// Cuts each declared chunk length of a RIFF WAVE file to the bytes that
// follow it; the number of chunks cut.
size_t wav_chunks_fitted(std::string& bytes);

// What the buffer takes once converted, in bytes; 0 for a source format the
// conversion refuses.
uint64_t converted_size(const SampleBuffer& buffer);

// Converts the buffer to the output format in place, the whole of it or not
// at all. The source buffer is
// released in every case; on success the result is SDL's. False with SDL's
// reason (an unsupported format or channel count, or no memory).
bool convert_to_output(SampleBuffer& buffer, std::string& error);
