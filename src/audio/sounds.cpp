// Sound registries. Channels point at the records inside the registries,
// whose addresses stay put while their entries exist.
#include "audio/sounds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "audio/audio.h"
#include "core/log.h"
#include "core/memory_budget.h"
#include "files/watch.h"
#include "platform/audio_device.h"

namespace {

using SoundRegistry = std::unordered_map<std::string, Sound>;

SoundRegistry sfx_registry;
SoundRegistry music_registry;

struct SoundKind {
    SoundRegistry& registry;
    const char* word;  // in log lines
    char resource_type;  // for the watch list
};

const SoundKind sfx_kind{sfx_registry, "sfx", 'w'};
const SoundKind music_kind{music_registry, "music", 'm'};

// Replacing or deleting a sound ends with the output lock released, on every
// path (a decoder's error can leave by a Lua error) and also when the game
// held it through lockaudio: the audio thread must never stay stopped
// behind a replacement.
struct ReleaseAudioHold {
    ~ReleaseAudioHold() { unlock_audio(); }
};

std::string first_free_name(const SoundRegistry& registry) {
    for (unsigned long n = 0;; ++n) {
        std::string name = std::to_string(n);
        if (!registry.contains(name)) return name;
    }
}

uint8_t sound_volume(double volume) {
    if (!(volume > 0)) return 0;
    if (volume > 1) return full_volume;
    return uint8_t(volume * 128);
}

// A file that decodes to no frame at all becomes one silent frame, so that
// every sound has a frame to play. False when even that cannot be had.
bool give_one_frame(SampleBuffer& buffer) {
    if (buffer.size >= 4) return true;
    release_samples(buffer);
    buffer.bytes = static_cast<uint8_t*>(std::calloc(1, 4));
    buffer.size = buffer.bytes ? 4 : 0;
    return buffer.bytes != nullptr;
}

// The decoded buffer as a sound: trailing silent frames dropped (the buffer
// is not shrunk), at least one frame kept.
Sound make_sound(const SampleBuffer& buffer, double volume) {
    Sound sound;
    sound.samples = reinterpret_cast<int16_t*>(buffer.bytes);
    sound.frames = uint32_t(buffer.size / 4);
    while (sound.frames > 1 && sound.samples[2 * (sound.frames - 1)] == 0 &&
           sound.samples[2 * (sound.frames - 1) + 1] == 0)
        --sound.frames;
    sound.volume = sound_volume(volume);
    sound.step = normal_step;
    sound.frequency = output_frequency;
    sound.allocated_by_sdl = buffer.allocated_by_sdl;
    return sound;
}

std::string load_sound(const SoundKind& kind, const std::string& path, std::string name, double volume,
                       bool keep_existing) {
    if (name.empty()) name = first_free_name(kind.registry);
    std::optional<ReleaseAudioHold> release;
    int channel = -1;
    if (const auto found = kind.registry.find(name); found != kind.registry.end()) {
        if (keep_existing) return name;
        release.emplace();
        channel = detach_sound(found->second);
        log_info("Replacing previous '" + escape_log_text(name) + "' " + kind.word + ".");
    }
    SampleBuffer buffer;
    SoundSourceInfo info;
    if (!load_sound_file(buffer, path, info)) return "";
    // 4 Gi frames would not fit the frame count.
    if (buffer.size / 4 > UINT32_MAX || !give_one_frame(buffer)) {
        release_samples(buffer);
        log_warning("Failed to convert '" + escape_log_text(path) + "' for use.");
        return "";
    }
    // The samples are the game's for as long as the sound lives.
    if (!take_budget(buffer.size)) {
        release_samples(buffer);
        log_warning("Could not load '" + path + "': its " + std::to_string(buffer.size) + " bytes of samples are " +
                    over_budget_text() + ".");
        return "";
    }
    Sound& stored = kind.registry[name];
    stored = make_sound(buffer, volume);
    stored.budget_bytes = buffer.size;
    if (channel >= 0) {
        // Only the last channel that played the old sound goes on, at its
        // position; the others stay silent.
        mixer().channels[channel].current = &stored;
        update_channels();
    }
    release.reset();
    log_info(sound_loaded_text(std::string(kind.word) + " " + name, path, info));
    return name;
}

void delete_sound(const SoundKind& kind, const std::string& name) {
    const auto found = kind.registry.find(name);
    if (found == kind.registry.end()) {
        log_warning("Tried to unload inexistant " + std::string(kind.word) + " '" + escape_log_text(name) + "'.");
        return;
    }
    {
        ReleaseAudioHold release;
        detach_sound(found->second);
    }
    kind.registry.erase(found);
    unwatch_resource(name, kind.resource_type);
}

// The volume as the C format "%f" writes it, the way reload keys carry it.
std::string volume_text(double volume) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", volume);
    return text;
}

}  // namespace

Sound* find_sfx(const std::string& name) {
    const auto found = sfx_registry.find(name);
    return found == sfx_registry.end() ? nullptr : &found->second;
}

Sound* find_music(const std::string& name) {
    const auto found = music_registry.find(name);
    return found == music_registry.end() ? nullptr : &found->second;
}

std::string load_sfx(const std::string& path, const std::string& name, double volume, bool keep_existing) {
    return load_sound(sfx_kind, path, name, volume, keep_existing);
}

std::string load_music(const std::string& path, const std::string& name, double volume, bool keep_existing) {
    return load_sound(music_kind, path, name, volume, keep_existing);
}

int watch_load_sfx(const std::string& path, double volume) {
    return watch_register(path + '"' + volume_text(volume), 'w', 1, true);
}

int watch_load_music(const std::string& path, double volume) {
    return watch_register(path + '"' + volume_text(volume), 'm', 1, true);
}

std::string watch_load_named_sfx(const std::string& path, const std::string& name, double volume) {
    watch_register(path + '|' + name + '"' + volume_text(volume), 'w', 1, true);
    return find_sfx(name) ? name : "";
}

std::string watch_load_named_music(const std::string& path, const std::string& name, double volume) {
    watch_register(path + '|' + name + '"' + volume_text(volume), 'm', 1, true);
    return find_music(name) ? name : "";
}

void delete_sfx(const std::string& name) { delete_sound(sfx_kind, name); }
void delete_music(const std::string& name) { delete_sound(music_kind, name); }

int detach_sound(Sound& record) {
    if (!record.samples) return -1;
    lock_audio();
    int playing = -1;
    for (int i = 0; i < channel_count; ++i) {
        Channel& channel = mixer().channels[i];
        if (channel.current == &record) {
            channel.current = nullptr;
            playing = i;
        }
        if (channel.next == &record) channel.next = nullptr;
        if (channel.queued == &record) channel.queued = nullptr;
    }
    if (playing >= 0) {
        log_info("Replacing music currently playing.");
    } else {
        unlock_audio();
    }
    SampleBuffer samples{reinterpret_cast<uint8_t*>(record.samples), 0, record.allocated_by_sdl, 0, 0, 0};
    release_samples(samples);
    give_back_budget(record.budget_bytes);
    record.budget_bytes = 0;
    record.samples = nullptr;
    record.frames = 0;
    record.volume = 0;
    record.step = 0;
    record.allocated_by_sdl = false;
    return playing;
}

void unload_all_sounds() {
    stop_all_channels();
    for (auto& [name, sound] : sfx_registry) detach_sound(sound);
    for (auto& [name, sound] : music_registry) detach_sound(sound);
    sfx_registry.clear();
    music_registry.clear();
}

std::string sound_loaded_text(const std::string& label, const std::string& path, const SoundSourceInfo& info) {
    // Names and paths may come from file names found on disk.
    std::string text = "Loaded '" + escape_log_text(label) + "' from file '" + escape_log_text(path) + "'";
    if (!info.converted) return text;
    text += ", converted from: ";
    if (info.format != 0) text += "format " + std::to_string(info.format) + "; ";
    if (info.frequency != 0) text += "freq " + std::to_string(info.frequency) + "; ";
    if (info.channels != 0) text += std::to_string(info.channels) + " channel(s);";
    return text;
}
