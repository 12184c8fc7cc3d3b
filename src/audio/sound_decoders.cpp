// The three decoders. A file found in the packed project is decoded from
// memory and never looked for on disk, even when decoding it fails.
#include "audio/sound_decoders.h"

#include <cerrno>

#include "core/allocation.h"
#include "core/log.h"
#include "core/memory_budget.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "platform/audio_device.h"
#include "platform/mp3_decode.h"
#include "platform/ogg_decode.h"
#include "platform/read_file.h"

namespace {

// Shared by Ogg and MP3 for decoded samples over the limit. An Ogg file on disk that is itself too
// large gets a different text in decode_sound_path.
std::string limit_reason() { return "its samples would be " + over_budget_text() + "."; }

// Takes the decoder's result when it is zero or negative. Zero, a stream without a single frame,
// has no code of its own and reads as a format error.
std::string ogg_reason(long result) {
    if (result == ogg_error_limit) return limit_reason();
    return result == ogg_error_memory ? "Couldn't allocate sufficient memory." : "Error with format.";
}

// On success the buffer takes over the decoder's sample memory without copying it, so it must
// later go through release_samples. Whatever the buffer pointed at before is overwritten, not
// freed: pass an empty one.
bool decode_ogg(const std::string& bytes, SampleBuffer& out, std::string& reason) {
    OggSamples decoded;
    const long frames =
        decode_ogg_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), decoded, game_read_limit());
    if (frames <= 0) {
        reason = ogg_reason(frames);
        return false;
    }
    // The size is in bytes, at two per 16-bit sample: 1000 stereo frames give 1000 x 2 x 2 = 4000.
    out = SampleBuffer{reinterpret_cast<uint8_t*>(decoded.samples), size_t(frames) * size_t(decoded.channels) * 2,
                       false, sample_format_s16, decoded.channels, decoded.frequency};
    return true;
}

// Unlike the Ogg frame count, sample_count already covers all channels, so it is only doubled into
// bytes. The memory passes to the buffer here too.
void take_mp3(const Mp3Samples& decoded, SampleBuffer& out) {
    out = SampleBuffer{reinterpret_cast<uint8_t*>(decoded.samples), decoded.sample_count * 2, false,
                       sample_format_s16, decoded.channels, decoded.frequency};
}

// A file on disk; false with the format's whole message.
bool decode_sound_path(SoundFormat format, const std::string& file, const std::string& path, SampleBuffer& out,
                       std::string& message) {
    // file is the place found on disk and is what gets opened; path is the name the game asked for
    // and appears only in messages.
    std::string reason;
    switch (format) {
    case SoundFormat::wav:
        if (load_wav_path(file, out, reason, game_read_limit())) return true;
        message = "Failed to load WAV file '" + escape_log_text(path) + "': " + reason;
        return false;
    case SoundFormat::ogg: {
        std::string bytes;
        // Zero means the file was read; any other value is an error number, of which only EFBIG, a
        // file over the read limit, gets its own wording.
        if (const int error = read_whole_file(file, bytes, game_read_limit())) {
            reason = error == EFBIG ? "the file would be " + over_budget_text() + "." : "Could not read the file.";
        } else if (decode_ogg(bytes, out, reason)) {
            return true;
        }
        message = "Failed to load Ogg Vorbis file '" + escape_log_text(path) + "': " + reason;
        return false;
    }
    case SoundFormat::mp3: {
        Mp3Samples decoded;
        const int result = decode_mp3_path(file, decoded, game_read_limit());
        if (result == 0) {
            take_mp3(decoded, out);
            return true;
        }
        message = "Failed to load MP3 file '" + escape_log_text(path) + "'" +
                  (result == mp3_error_limit ? ": " + limit_reason() : ".");
        return false;
    }
    }
    return false;
}

}  // namespace

// Case counts: "theme.OGG" goes to the WAV loader.
SoundFormat sound_format_of(const std::string& path) {
    if (path.size() > 3 && path.ends_with(".ogg")) return SoundFormat::ogg;
    if (path.size() > 3 && path.ends_with(".mp3")) return SoundFormat::mp3;
    return SoundFormat::wav;
}

bool decode_sound_bytes(SoundFormat format, const std::string& bytes, SampleBuffer& out, std::string& reason) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    switch (format) {
    case SoundFormat::wav:
        return load_wav_bytes(bytes, out, reason);
    case SoundFormat::ogg:
        return decode_ogg(bytes, out, reason);
    case SoundFormat::mp3: {
        Mp3Samples decoded;
        const int result = decode_mp3_bytes(data, bytes.size(), decoded, game_read_limit());
        if (result != 0) {
            reason = result == mp3_error_limit ? limit_reason() : "error code " + std::to_string(result);
            return false;
        }
        take_mp3(decoded, out);
        return true;
    }
    }
    return false;
}

// Works in place: on success the buffer holds output-format samples. The source info is filled
// before the conversion is tried, so it is set even when that fails.
bool convert_samples(SampleBuffer& buffer, SoundSourceInfo& info) {
    if (buffer.format == sample_format_s16 && buffer.channels == output_channels &&
        buffer.frequency == output_frequency)
        return true;
    info.converted = true;
    // Only differing fields are recorded: 16-bit samples with the output's channel count but at
    // 44100 Hz set the frequency alone, and sound_loaded_text then names only that.
    if (buffer.format != sample_format_s16) info.format = buffer.format;
    if (buffer.frequency != output_frequency) info.frequency = buffer.frequency;
    if (buffer.channels != output_channels) info.channels = buffer.channels;
    std::string error;
    // Worked out ahead of the conversion, so an oversized result is refused before its memory is
    // requested.
    const uint64_t size = converted_size(buffer);
    // The converted samples exist beside the source until the conversion
    // ends: they are held from the budget for that long.
    BudgetHold converting;
    if (over_request_ceiling(size)) {
        // A long sound at a very low rate would become gigabytes at 48000 Hz.
        release_samples(buffer);
        error = "The converted sound takes " + std::to_string(size) + " bytes, " + over_ceiling_text + ".";
    } else if (!converting.take(size)) {
        // This hold covers the conversion only; load_sound charges the finished samples to the
        // budget separately.
        release_samples(buffer);
        error = "The converted sound takes " + std::to_string(size) + " bytes, " + over_budget_text() + ".";
    } else if (convert_to_output(buffer, error)) {
        return true;
    }
    log_warning("Failed to convert sample with error: " + error);
    return false;
}

// When a playing sound is being replaced, load_sound calls this with the output lock still held,
// so the audio thread waits for the whole decode.
bool load_sound_file(SampleBuffer& buffer, const std::string& path, SoundSourceInfo& info) {
    const SoundFormat format = sound_format_of(path);
    const std::string packed = read_project_file(path);
    // Empty contents count as not packed, and only then is the disk searched.
    if (!packed.empty()) {
        std::string reason;
        if (!decode_sound_bytes(format, packed, buffer, reason)) {
            log_warning("Failed to read '" + escape_log_text(path) + "' from memory: " + reason);
            return false;
        }
    } else {
        const std::string file = find_file(path, false);
        if (file.empty()) {
            log_warning("Couldn't find file '" + escape_log_text(path) + "'.");
            return false;
        }
        std::string message;
        if (!decode_sound_path(format, file, path, buffer, message)) {
            log_warning(message);
            return false;
        }
    }
    // convert_samples has already logged the cause; this line adds which file it was.
    if (!convert_samples(buffer, info)) {
        log_warning("Failed to convert '" + escape_log_text(path) + "' for use.");
        return false;
    }
    return true;
}
