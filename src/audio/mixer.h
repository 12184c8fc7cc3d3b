// The 16-channel mixer: sound and channel records, the global volumes, and
// the integer arithmetic that turns them into output frames. Pure code over
// buffers: the audio thread runs mix_audio under the output lock, and tests
// drive it directly.
#pragma once

#include <cstdint>

constexpr int channel_count = 16;
constexpr uint32_t normal_step = 0x10000;  // 16.16 fixed point
constexpr uint8_t full_volume = 128;

// A decoded sound in the output format. Every sound that a channel points
// at has samples and at least one frame.
struct Sound {
    int16_t* samples = nullptr;  // interleaved left/right
    uint32_t frames = 0;
    uint8_t volume = 0;          // 0..128, applied before the channel volume
    uint32_t step = normal_step;
    int32_t frequency = 0;
    bool allocated_by_sdl = false;
    uint64_t budget_bytes = 0;  // taken from the memory budget for the samples
};

struct Channel {
    const Sound* current = nullptr;  // none: idle (effects) or silent (music)
    bool music = false;
    uint64_t position = 0;  // 32.32: frame index in the high half
    uint32_t speed = normal_step;  // 16.16; 0 pauses the channel
    int8_t pan = 0;         // -127 left only .. 127 right only
    uint8_t volume = 0;     // 0..128; 128 or more is full
    bool loop = false;      // music only
    uint32_t fade = 0;      // cross-fade length in ms; 0 = none
    uint32_t fade_start = 0;
    uint64_t next_position = 0;
    const Sound* next = nullptr;    // the music fading in
    const Sound* queued = nullptr;  // the music that follows current
};

// Everything the audio thread reads and writes. The main thread changes it
// only while it holds the output lock (see AudioChange in audio.h).
struct MixerState {
    Channel channels[channel_count];
    uint8_t sfx_volume = full_volume;
    uint8_t music_volume = full_volume;
    // mixer_ticks() at the start of the latest mix. Not the game clock:
    // that one starts again with every run, and a mix from before the
    // restart would then seem to lie in the future.
    uint32_t last_mix_ticks = 0;
};

MixerState& mixer();

// The millisecond clock that cross-fades run on; tests put their own in.
using MixerClock = uint32_t (*)();
void set_mixer_clock(MixerClock clock);
uint32_t mixer_ticks();

// Fills the buffer with byte_count / 4 stereo frames of signed 16-bit
// samples (bytes past the last whole frame are zeroed).
void mix_audio(uint8_t* buffer, int byte_count);

int16_t soft_clip(int32_t sum);

// Applies the end-of-sound rules to channels whose position lies at or
// beyond their sound's end (after a sound was replaced). Lock held.
void update_channels();

// Every channel: no sound, not music, speed normal, no fade; the volumes
// full. Pan, volume, loop and positions are left as they are.
void reset_channels();
