// The audio output device: one playback device in the mixer's format
// (signed 16-bit little-endian, 2 channels interleaved, 48000 Hz) whose
// callback fills every buffer the device asks for. The callback runs on the
// device's own thread while the device lock is held; lock_audio_output takes
// the same lock on the main thread.
#pragma once

#include <cstdint>
#include <string>

constexpr int output_frequency = 48000;
constexpr int output_channels = 2;

// Fills `byte_count` bytes of interleaved output samples.
using AudioFill = void (*)(uint8_t* buffer, int byte_count);

// Opens the default device, paused, with the fill callback. False with the
// device's error text when it cannot be opened in exactly this format.
bool open_audio_output(AudioFill fill, std::string& error);
bool audio_output_open();
// The default device's name, "" when the driver gives none.
std::string audio_output_name();
void resume_audio_output();
void pause_audio_output();
// Closes the device; waits for the callback to return. Nothing when closed.
void close_audio_output();

// The device lock. Nothing happens while no device is open.
void lock_audio_output();
void unlock_audio_output();
