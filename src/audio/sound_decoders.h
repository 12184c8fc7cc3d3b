// Decoding WAV, Ogg Vorbis and MP3 files (from the packed project, else from
// disk) and converting them to the output format.
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio_samples.h"

// What a loaded sound was converted from; a field is 0 where it matched the
// output format.
struct SoundSourceInfo {
    uint32_t format = 0;
    int32_t frequency = 0;
    int32_t channels = 0;
    bool converted = false;
};

enum class SoundFormat { wav, ogg, mp3 };

// By the path's last four characters, exactly ".ogg" or ".mp3"; anything
// else is WAV.
SoundFormat sound_format_of(const std::string& path);

// Decodes a whole file held in memory, as the decoder gives it; false with
// the reason.
bool decode_sound_bytes(SoundFormat format, const std::string& bytes, SampleBuffer& out, std::string& reason);

// Converts to the output format unless the buffer is in it already, filling
// the source info; a failure is logged.
bool convert_samples(SampleBuffer& buffer, SoundSourceInfo& info);

// Decodes and converts the file at the path; every failure is logged.
bool load_sound_file(SampleBuffer& buffer, const std::string& path, SoundSourceInfo& info);
