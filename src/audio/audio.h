// Audio output: the device that pulls mixed frames, start-up and shutdown,
// and the lock discipline between the main thread and the audio thread.
//
// The main thread changes channels, volumes and sounds only while it holds
// the output lock. An operation takes it for its change unless the main
// thread holds it already: through the game's lockaudio, or through the
// replacement of a sound that is playing.
#pragma once

void init_audio(double sfx_volume, double music_volume);
void shutdown_audio();

// Silences every channel at once; every sound stays loaded.
void stop_all_channels();
// Stops every music channel (music, current, next and queued cleared).
void stop_music_channels();

// The main thread's hold of the output lock. Not counted: a second lock does
// nothing and one unlock releases the hold. Nothing while no output exists.
void lock_audio();
void unlock_audio();
// True while the main thread holds the lock, or when no output exists.
bool audio_lock_held();

// Holds the output lock for one change unless it is held already.
class AudioChange {
public:
    AudioChange();
    ~AudioChange();
    AudioChange(const AudioChange&) = delete;
    AudioChange& operator=(const AudioChange&) = delete;

private:
    bool took;
};
