// The least of audio the sequences need: the output device, playing silence.
#include "audio/audio.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include "core/log.h"

namespace {

SDL_AudioDeviceID audio_device = 0;

void write_silence(void*, Uint8* stream, int length) { std::memset(stream, 0, size_t(length)); }

}  // namespace

void init_audio(double, double) {
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = write_silence;
    SDL_AudioSpec obtained{};
    audio_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (audio_device == 0) {
        log_warning(std::string("Could not open audio device: ") + SDL_GetError());
        return;
    }
    SDL_PauseAudioDevice(audio_device, 0);
    log_info("Audio system initialized.");
}

void stop_all_channels() {}

void shutdown_audio() {
    if (audio_device == 0) return;
    SDL_PauseAudioDevice(audio_device, 1);
    SDL_CloseAudioDevice(audio_device);
    audio_device = 0;
    log_info("Audio system shut down.");
}
