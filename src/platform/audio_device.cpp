#include "platform/audio_device.h"

#include <SDL.h>

namespace {

SDL_AudioDeviceID device = 0;
AudioFill device_fill = nullptr;

void fill_from_device(void*, Uint8* stream, int length) { device_fill(stream, length); }

}  // namespace

bool open_audio_output(AudioFill fill, std::string& error) {
    if (device != 0) close_audio_output();
    device_fill = fill;
    SDL_AudioSpec wanted{};
    wanted.freq = output_frequency;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = output_channels;
    wanted.samples = 1024;
    wanted.callback = fill_from_device;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts when the hardware wants another format,
    // so the mixer always writes exactly this one.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

bool audio_output_open() { return device != 0; }

std::string audio_output_name() {
    char* name = nullptr;
    SDL_AudioSpec format{};
    if (SDL_GetDefaultAudioInfo(&name, &format, 0) == 0 && name) {
        std::string result = name;
        SDL_free(name);
        return result;
    }
    // Drivers that cannot say which device is the default (disk, dummy, some
    // servers) still list the one they open first.
    const char* first = SDL_GetAudioDeviceName(0, 0);
    return first ? first : "";
}

void resume_audio_output() {
    if (device != 0) SDL_PauseAudioDevice(device, 0);
}

void pause_audio_output() {
    if (device != 0) SDL_PauseAudioDevice(device, 1);
}

void close_audio_output() {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    device = 0;
}

void lock_audio_output() {
    if (device != 0) SDL_LockAudioDevice(device);
}

void unlock_audio_output() {
    if (device != 0) SDL_UnlockAudioDevice(device);
}
