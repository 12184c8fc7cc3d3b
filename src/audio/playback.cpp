// Playback control. Every change of a channel, a volume or a sound happens
// under the output lock (AudioChange); choosing a channel reads channels the
// audio thread writes, so it happens under the same hold.
#include "audio/playback.h"

#include <cmath>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "audio/sounds.h"
#include "core/log.h"

namespace {

Channel& channel_at(int number) { return mixer().channels[number]; }

uint32_t frames_left(const Channel& channel) {
    return channel.current->frames - uint32_t(channel.position >> 32);
}

uint8_t play_volume(double value) { return value >= 1 ? full_volume : uint8_t(value * 128); }

uint32_t play_speed(double value) {
    if (value == 1) return normal_step;
    if (value > 65535) return 0xFFFF0000u;
    return uint32_t(value * 65536);
}

// seconds x frequency x 2^32; zero for no offset, the largest for one too
// large to hold (it is wrapped into the music afterwards).
uint64_t start_offset(double seconds, int32_t frequency) {
    const double position = seconds * frequency * 4294967296.0;
    if (!(position > 0)) return 0;
    if (position >= 18446744073709551616.0) return UINT64_MAX;
    return uint64_t(position);
}

// Where a newly played music starts: an offset, plus the position of the
// channel it is synchronised with, wrapped into the music.
uint64_t music_start_position(const Sound& music, const Channel& chosen, uint8_t sync, double start_seconds) {
    uint64_t position = start_seconds > 0 ? start_offset(start_seconds, music.frequency) : 0;
    if (sync == sync_own_channel) {
        position += chosen.position;
    } else if (sync < channel_count) {
        const Channel& other = channel_at(sync);
        if (other.fade != 0 && other.next) {
            position += other.next_position;
        } else if (other.current) {
            position += other.position;
        } else {
            return 0;
        }
    }
    return position % (uint64_t(music.frames) << 32);
}

int start_sfx(const Sound& sound, int8_t requested, uint8_t volume, int8_t pan, uint32_t speed) {
    AudioChange change;
    const int number = pick_channel(requested);
    if (number < 0) return -1;
    Channel& channel = channel_at(number);
    channel.music = false;
    channel.position = 0;
    channel.current = &sound;
    channel.speed = speed;
    channel.pan = pan;
    channel.volume = volume;
    return number;
}

// A sound effect that exists and has samples; an emptied record (its
// replacement failed) plays nothing.
const Sound* playable_sfx(const std::string& name) {
    const Sound* sound = find_sfx(name);
    if (!sound) log_warning("Tried to play inexistant sfx '" + name + "'.");
    return sound && sound->samples ? sound : nullptr;
}

void write_param(Channel& channel, ChannelParam param, uint32_t value) {
    switch (param) {
    case ChannelParam::volume: channel.volume = uint8_t(value); break;
    case ChannelParam::pan: channel.pan = int8_t(int32_t(value)); break;
    case ChannelParam::speed: channel.speed = value; break;
    }
}

uint32_t converted_param(ChannelParam param, double value) {
    switch (param) {
    case ChannelParam::volume: return effect_volume(value);
    case ChannelParam::pan: return uint32_t(int32_t(pan_value(value)));
    case ChannelParam::speed: return effect_speed(value);
    }
    return 0;
}

void set_own_volume(Sound* sound, double value) {
    if (!sound) return;
    AudioChange change;
    sound->volume = effect_volume(value);
}

double length_of(const Sound& sound) {
    return sound.frequency > 0 ? double(sound.frames) / sound.frequency : 0.0;
}

int lowest_music_channel() {
    AudioChange change;
    for (int i = 0; i < channel_count; ++i)
        if (channel_at(i).music) return i;
    return -1;
}

bool is_music_channel(int number) {
    AudioChange change;
    return channel_at(number).music;
}

}  // namespace

uint8_t effect_volume(double value) {
    if (!(value > 0)) return 0;
    if (value > 1) return full_volume;
    return uint8_t(value * 128);
}

int8_t pan_value(double value) {
    if (value <= -1) return -127;
    if (value > 1) return 127;
    if (std::isnan(value)) return 0;
    return int8_t(value * 127);
}

uint32_t effect_speed(double value) {
    if (!(value > 0)) return 0;
    if (value > 65535) return 0xFFFF0000u;
    return uint32_t(value * 65536);
}

// Rounded to the nearest millisecond, halves away from zero. A negative or
// NaN length means no cross-fade rather than one of about 49 days.
uint32_t fade_milliseconds(double seconds) {
    const double ms = std::round(seconds * 1000);
    if (!(ms > 0)) return 0;
    if (ms >= 4294967295.0) return UINT32_MAX;
    return uint32_t(ms);
}

int pick_channel(int8_t channel) {
    if (channel >= channel_count) return -1;
    if (channel >= 0) return channel;
    for (int i = 0; i < channel_count; ++i) {
        const Channel& c = channel_at(i);
        if (!c.current && !c.music) return i;
    }
    int best = -1;
    for (int i = 0; i < channel_count; ++i) {
        const Channel& c = channel_at(i);
        if (!c.current) return i;  // a silent or only fading-in music channel
        if (c.music) continue;
        if (best < 0 || frames_left(c) < frames_left(channel_at(best))) best = i;
    }
    return best;
}

int play_sfx(const std::string& name, int8_t channel) {
    const Sound* sound = playable_sfx(name);
    return sound ? start_sfx(*sound, channel, full_volume, 0, normal_step) : -1;
}

int play_sfx_ex(const std::string& name, int8_t channel, double volume, double pan, double speed) {
    if (!(volume > 0) || !(speed > 0)) return -1;
    const Sound* sound = playable_sfx(name);
    return sound ? start_sfx(*sound, channel, play_volume(volume), pan_value(pan), play_speed(speed)) : -1;
}

int play_music(const std::string& name, int8_t requested, bool loop, double fade_seconds, uint8_t sync,
               double start_seconds) {
    // An empty name plays no music: the channel falls silent or fades out.
    const Sound* music = nullptr;
    if (!name.empty()) {
        music = find_music(name);
        if (!music) {
            log_warning("Tried to play inexistant music '" + name + "'.");
            return -1;
        }
        if (!music->samples) music = nullptr;  // an emptied record: no music
    }
    AudioChange change;
    const int number = pick_channel(requested);
    if (number < 0) return -1;
    Channel& channel = channel_at(number);
    if (!channel.music) {
        channel.current = nullptr;
        channel.speed = normal_step;
        channel.pan = 0;
        channel.volume = full_volume;
    }
    channel.loop = loop;
    channel.music = true;
    channel.queued = nullptr;
    channel.fade = fade_milliseconds(fade_seconds);
    const uint64_t position = music ? music_start_position(*music, channel, sync, start_seconds) : 0;
    if (channel.fade == 0) {
        channel.current = music;
        channel.next = nullptr;
        channel.position = position;
    } else {
        channel.next = music;
        channel.fade_start = mixer_ticks();
        channel.next_position = position;
    }
    return number;
}

int queue_music(const std::string& name, int8_t channel, bool loop) {
    if (channel >= channel_count) {
        log_warning("nxtmusic call failed: " + std::to_string(channel) + " is not a valid channel.");
        return -1;
    }
    if (channel < 0) channel = int8_t(lowest_music_channel());
    // Without music to follow, the music starts at once and never loops.
    if (channel < 0 || !is_music_channel(channel)) return play_music(name, channel, false, 0, no_sync, 0);
    const Sound* music = find_music(name);
    if (!music) {
        log_warning("Tried to play inexistant music '" + name + "'.");
        return -1;
    }
    AudioChange change;
    Channel& target = channel_at(channel);
    target.queued = music->samples ? music : nullptr;
    target.loop = loop;
    return channel;
}

void set_channel_param(ChannelParam param, uint32_t channel, double value) {
    if (channel >= uint32_t(channel_count)) return;
    const uint32_t converted = converted_param(param, value);
    AudioChange change;
    write_param(channel_at(int(channel)), param, converted);
}

void set_channel_param(ChannelParam param, const std::vector<uint32_t>& channels, double value) {
    const uint32_t converted = converted_param(param, value);
    AudioChange change;
    for (const uint32_t channel : channels)
        if (channel < uint32_t(channel_count)) write_param(channel_at(int(channel)), param, converted);
}

void set_sfx_volume(double value) {
    AudioChange change;
    mixer().sfx_volume = effect_volume(value);
}

void set_music_volume(double value) {
    AudioChange change;
    mixer().music_volume = effect_volume(value);
}

double get_sfx_volume() { return mixer().sfx_volume / 128.0; }
double get_music_volume() { return mixer().music_volume / 128.0; }

void set_named_sfx_volume(double value, const std::string& name) { set_own_volume(find_sfx(name), value); }
void set_named_music_volume(double value, const std::string& name) { set_own_volume(find_music(name), value); }

double sfx_length(const std::string& name) {
    const Sound* sound = find_sfx(name);
    if (!sound) {
        log_warning("Sfx '" + name + "' doesn't exist.");
        return 0;
    }
    return length_of(*sound);
}

double music_length(const std::string& name) {
    const Sound* sound = find_music(name);
    if (!sound) {
        log_warning("Music '" + name + "' doesn't exist.");
        return 0;
    }
    return length_of(*sound);
}

double channel_progress(uint32_t number) {
    if (number >= uint32_t(channel_count)) return 0;
    AudioChange change;
    const Channel& channel = channel_at(int(number));
    uint64_t position = 0;
    int32_t frequency = 0;
    if (channel.current) {
        position = channel.position;
        frequency = channel.current->frequency;
    } else if (channel.music && channel.next) {
        position = channel.next_position;
        frequency = channel.next->frequency;
    } else {
        return 0;
    }
    // Plus the time since the mixer last filled the output, at the
    // channel's speed: both ends read on the mixer's clock, which never
    // starts again, and the lock orders the read after that mix, so the
    // difference is never negative.
    const uint32_t since_mix = mixer_ticks() - mixer().last_mix_ticks;
    return double(position) / (double(frequency) * 4294967296.0) + since_mix * 0.001 * channel.speed / 65536.0;
}
