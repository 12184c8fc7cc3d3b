// The mixer. Each channel is mixed over a block of frames at a time into
// 32-bit accumulators, with its gains worked out once per block: volume,
// pan and speed only change under the output lock, which the audio thread
// holds for the whole callback. The end of a sound is found by arithmetic,
// so the inner loops test nothing per frame. The clock is read once a mix:
// every frame of a cross-fade in that mix fades by the same reading.
#include "audio/mixer.h"

#include <algorithm>
#include <cstring>

#include "core/time.h"

namespace {

MixerState state;
MixerClock clock_source = get_ticks;

constexpr int block_frames = 256;

// Multipliers for the volume and pan steps. 128 leaves a side as it is, so
// the general formulas cover full volume and the centre exactly.
struct Gains {
    int32_t volumes;  // channel volume (0..128) times sfx or music volume (0..128)
    int32_t left;     // pan factor of the left side
    int32_t right;
};

Gains gains_of(const Channel& channel, uint8_t global) {
    Gains g;
    g.volumes = std::min<int32_t>(channel.volume, 128) * global;
    g.left = channel.pan > 0 ? 127 - channel.pan : 128;
    g.right = channel.pan < 0 ? channel.pan + 127 : 128;
    return g;
}

// (x * v * G) >> 14 for v below 128 equals (x * G) >> 7 at v = 128, so one
// formula serves both; then the pan. x * v * G stays within 30 bits, so v * G
// can be taken once.
inline void add_frame(int32_t* sum, int32_t left, int32_t right, const Gains& g) {
    left = (left * g.volumes) >> 14;
    right = (right * g.volumes) >> 14;
    sum[0] += (left * g.left) >> 7;
    sum[1] += (right * g.right) >> 7;
}

inline void read_frame(const Sound& sound, uint64_t position, int32_t& left, int32_t& right) {
    const int16_t* frame = sound.samples + 2 * size_t(position >> 32);
    left = (int32_t(frame[0]) * sound.volume) >> 7;
    right = (int32_t(frame[1]) * sound.volume) >> 7;
}

inline uint64_t step_of(const Sound& sound, uint32_t speed) { return uint64_t(sound.step) * speed; }

inline bool ended(const Sound& sound, uint64_t position) { return (position >> 32) >= sound.frames; }

// How many frames are read from `position` up to and including the one
// whose advance reaches the end.
uint64_t frames_to_end(const Sound& sound, uint64_t position, uint64_t step) {
    const uint64_t end = uint64_t(sound.frames) << 32;
    return position >= end ? 0 : (end - position - 1) / step + 1;
}

// Mixes up to `count` frames of one sound at a fixed step into sum; returns
// the frames mixed, which are fewer only when the sound ended.
// The gains and the sound's volume are copied in: the sums are 32-bit
// integers as they are, and writing them would otherwise read them again
// every frame.
int mix_span(const Sound& sound, uint64_t& position, uint64_t step, int32_t* sum, int count, const Gains gains) {
    const int run = int(std::min<uint64_t>(uint64_t(count), frames_to_end(sound, position, step)));
    const int32_t volume = sound.volume;
    const int16_t* samples = sound.samples;
    uint64_t p = position;
    if (step == uint64_t(1) << 32) {
        const int16_t* frame = samples + 2 * size_t(p >> 32);
        for (int i = 0; i < run; ++i, frame += 2)
            add_frame(sum + 2 * i, (frame[0] * volume) >> 7, (frame[1] * volume) >> 7, gains);
        p += uint64_t(run) << 32;
    } else {
        for (int i = 0; i < run; ++i, p += step) {
            const int16_t* frame = samples + 2 * size_t(p >> 32);
            add_frame(sum + 2 * i, (frame[0] * volume) >> 7, (frame[1] * volume) >> 7, gains);
        }
    }
    position = p;
    return run;
}

void mix_sfx_channel(Channel& channel, int32_t* sum, int count) {
    const Sound& sound = *channel.current;
    const Gains g = gains_of(channel, state.sfx_volume);
    mix_span(sound, channel.position, step_of(sound, channel.speed), sum, count, g);
    if (ended(sound, channel.position)) channel.current = nullptr;
}

// The current music ended outside a cross-fade: the queued music takes
// over, else a loop restarts, else the channel stops being a music channel.
void end_current_music(Channel& channel) {
    if (channel.queued) {
        channel.current = channel.queued;
        channel.position = 0;
        channel.queued = nullptr;
    } else if (channel.loop) {
        channel.position = 0;
    } else {
        channel.current = nullptr;
        channel.music = false;
    }
}

// The current music ended during a cross-fade; the queue is kept for the
// music fading in.
void end_current_music_in_fade(Channel& channel) {
    if (channel.loop) {
        channel.position = 0;
    } else {
        channel.current = nullptr;
    }
}

void end_next_music(Channel& channel) {
    if (channel.queued) {
        channel.next = channel.queued;
        channel.next_position = 0;
        channel.queued = nullptr;
    } else if (channel.loop) {
        channel.next_position = 0;
    } else {
        channel.next = nullptr;
        if (!channel.current) channel.music = false;
    }
}

// Up to `count` frames of a cross-fade that does not end in this mix, at
// `elapsed` of its length: each frame is c + ((n - c) x elapsed) / fade of
// the two musics, until either of them ends. Returns the frames mixed.
int mix_fade_span(Channel& channel, int32_t* sum, int count, uint32_t elapsed, const Gains& g) {
    // A position at the end counts as ended before anything is read.
    if (channel.current && ended(*channel.current, channel.position)) end_current_music_in_fade(channel);
    if (channel.next && ended(*channel.next, channel.next_position)) end_next_music(channel);
    const Sound* current = channel.current;
    const Sound* next = channel.next;
    const uint64_t current_step = current ? step_of(*current, channel.speed) : 0;
    const uint64_t next_step = next ? step_of(*next, channel.speed) : 0;
    uint64_t run = uint64_t(count);
    if (current) run = std::min(run, frames_to_end(*current, channel.position, current_step));
    if (next) run = std::min(run, frames_to_end(*next, channel.next_position, next_step));
    const uint32_t fade = channel.fade;
    for (int i = 0; i < int(run); ++i) {
        int32_t left = 0, right = 0, next_left = 0, next_right = 0;
        if (current) {
            read_frame(*current, channel.position, left, right);
            channel.position += current_step;
        }
        if (next) {
            read_frame(*next, channel.next_position, next_left, next_right);
            channel.next_position += next_step;
        }
        // 64-bit product: fades longer than half a minute overflow 32 bits.
        left += int32_t(int64_t(next_left - left) * elapsed / fade);
        right += int32_t(int64_t(next_right - right) * elapsed / fade);
        add_frame(sum + 2 * i, left, right, g);
    }
    if (current && ended(*current, channel.position)) end_current_music_in_fade(channel);
    if (next && ended(*next, channel.next_position)) end_next_music(channel);
    return int(run);
}

// The cross-fade's time is up: the music fading in plays on from where it
// is, as the music of an ordinary channel.
void end_fade(Channel& channel) {
    channel.current = channel.next;
    channel.position = channel.next_position;
    channel.next = nullptr;
    channel.fade = 0;
    if (!channel.current) channel.music = false;
}

void mix_music_channel(Channel& channel, int32_t* sum, int count) {
    const Gains g = gains_of(channel, state.music_volume);
    int done = 0;
    while (done < count && channel.music) {
        if (channel.fade != 0) {
            const uint32_t elapsed = state.last_mix_ticks - channel.fade_start;
            if (elapsed < channel.fade) {
                done += mix_fade_span(channel, sum + 2 * done, count - done, elapsed, g);
            } else {
                end_fade(channel);
            }
            continue;
        }
        const Sound* current = channel.current;
        if (!current) return;  // a silent music channel stays one
        done += mix_span(*current, channel.position, step_of(*current, channel.speed), sum + 2 * done, count - done, g);
        if (ended(*current, channel.position)) end_current_music(channel);
    }
}

}  // namespace

MixerState& mixer() { return state; }

void set_mixer_clock(MixerClock clock) { clock_source = clock ? clock : get_ticks; }
uint32_t mixer_ticks() { return clock_source(); }

int16_t soft_clip(int32_t sum) {
    // Above the knee the curve bends toward full scale; it meets the straight
    // part at 28673 and never reaches 32768 for sums the mixer can make.
    if (sum > 28672) return int16_t(32768 - 16777216 / (sum - 24576));
    if (sum < -28672) return int16_t(16777216 / (-sum - 24576) - 32768);
    return int16_t(sum);
}

void mix_audio(uint8_t* buffer, int byte_count) {
    if (byte_count <= 0) return;
    std::memset(buffer, 0, size_t(byte_count));
    state.last_mix_ticks = mixer_ticks();
    int32_t sum[2 * block_frames];
    int16_t out[2 * block_frames];
    const int frames = byte_count / 4;
    for (int first = 0; first < frames; first += block_frames) {
        const int count = std::min(block_frames, frames - first);
        std::memset(sum, 0, sizeof(int32_t) * 2 * size_t(count));
        for (Channel& channel : state.channels) {
            if (channel.speed == 0) continue;
            if (channel.music) {
                mix_music_channel(channel, sum, count);
            } else if (channel.current) {
                mix_sfx_channel(channel, sum, count);
            }
        }
        for (int i = 0; i < 2 * count; ++i) out[i] = soft_clip(sum[i]);
        std::memcpy(buffer + size_t(first) * 4, out, size_t(count) * 4);
    }
}

void update_channels() {
    for (Channel& channel : state.channels) {
        if (channel.music) {
            if (channel.current && ended(*channel.current, channel.position)) {
                if (channel.fade == 0) {
                    end_current_music(channel);
                    continue;
                }
                end_current_music_in_fade(channel);
            }
            if (channel.fade != 0 && channel.next && ended(*channel.next, channel.next_position))
                end_next_music(channel);
        } else if (channel.current && ended(*channel.current, channel.position)) {
            channel.current = nullptr;
        }
    }
}

void reset_channels() {
    for (Channel& channel : state.channels) {
        channel.current = channel.next = channel.queued = nullptr;
        channel.music = false;
        channel.speed = normal_step;
        channel.fade = 0;
    }
}
