// Audio start-up, shutdown and the output lock.
#include "audio/audio.h"

#include <string>

#include "audio/mixer.h"
#include "audio/sounds.h"
#include "core/log.h"
#include "core/math.h"
#include "platform/audio_device.h"

namespace {

// True while the main thread holds the output lock or no output exists;
// false only while a device is open.
bool audio_stream_locked = true;
bool audio_initialized = false;

}  // namespace

AudioChange::AudioChange() : took(!audio_stream_locked) {
    if (took) lock_audio_output();
}

AudioChange::~AudioChange() {
    if (took) unlock_audio_output();
}

bool audio_lock_held() { return audio_stream_locked; }

void lock_audio() {
    if (audio_stream_locked || !audio_output_open()) return;
    lock_audio_output();
    audio_stream_locked = true;
}

void unlock_audio() {
    if (!audio_stream_locked || !audio_output_open()) return;
    unlock_audio_output();
    audio_stream_locked = false;
}

void init_audio(double sfx_volume, double music_volume) {
    std::string error;
    if (!open_audio_output(mix_audio, error)) {
        log_warning("Could not open audio device: " + error);
        return;
    }
    const std::string name = audio_output_name();
    if (!name.empty()) log_info("Successfully opened audio device '" + name + "'.");
    unload_all_sounds();
    // The device is still paused: nothing else touches the channels yet.
    reset_channels();
    audio_stream_locked = false;
    MixerState& m = mixer();
    // Taken as a byte without clamping; the sequences pass 1.0 for both.
    m.sfx_volume = uint8_t(math_trunc32(sfx_volume * 128));
    m.music_volume = uint8_t(math_trunc32(music_volume * 128));
    resume_audio_output();
    audio_initialized = true;
    log_info("Audio system initialized.");
}

void shutdown_audio() {
    if (!audio_initialized) return;
    pause_audio_output();
    // Whatever hold there was (also the game's) ends here: the device's
    // thread must be able to finish before the device closes.
    lock_audio();
    unlock_audio();
    close_audio_output();
    audio_stream_locked = true;
    unload_all_sounds();
    log_info("Audio system shut down.");
}

void stop_all_channels() {
    AudioChange change;
    for (Channel& channel : mixer().channels) {
        channel.current = nullptr;
        channel.music = false;
    }
}

void stop_music_channels() {
    // One hold for all: the music flags are read where the mixer clears them.
    AudioChange change;
    for (Channel& channel : mixer().channels) {
        if (!channel.music) continue;
        channel.music = false;
        channel.current = channel.next = channel.queued = nullptr;
    }
}
