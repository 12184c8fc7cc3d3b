// What the game's audio calls do: choosing a channel, playing effects and
// music, the music queue and cross-fades, channel effects, volumes, lengths
// and progress. Channel arguments are signed bytes: 0 to 15 name a channel,
// a negative one asks for a choice, 16 and above name none. Operations that
// play return the channel number, or -1 when nothing was played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int8_t automatic_channel = -1;
// A sync value that takes over no position.
constexpr uint8_t no_sync = 254;
constexpr uint8_t sync_own_channel = 255;

// The channel to use, or -1. Called with the output lock held.
int pick_channel(int8_t channel);

int play_sfx(const std::string& name, int8_t channel);
int play_sfx_ex(const std::string& name, int8_t channel, double volume, double pan, double speed);
int play_music(const std::string& name, int8_t channel, bool loop, double fade_seconds, uint8_t sync,
               double start_seconds);
int queue_music(const std::string& name, int8_t channel, bool loop);

enum class ChannelParam { volume, pan, speed };
void set_channel_param(ChannelParam param, uint32_t channel, double value);
void set_channel_param(ChannelParam param, const std::vector<uint32_t>& channels, double value);

void set_sfx_volume(double value);
void set_music_volume(double value);
double get_sfx_volume();
double get_music_volume();
void set_named_sfx_volume(double value, const std::string& name);
void set_named_music_volume(double value, const std::string& name);

double sfx_length(const std::string& name);
double music_length(const std::string& name);
double channel_progress(uint32_t channel);

// The value conversions of the calls above.
uint8_t effect_volume(double value);
int8_t pan_value(double value);
uint32_t effect_speed(double value);
uint32_t fade_milliseconds(double seconds);
