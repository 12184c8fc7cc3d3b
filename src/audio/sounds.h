// The two sound registries (effects and music): loading a file under a
// name, replacing a sound while it plays, deleting and freeing sounds.
#pragma once

#include <string>

#include "audio/mixer.h"
#include "audio/sound_decoders.h"

// Null when the name is not registered.
Sound* find_sfx(const std::string& name);
Sound* find_music(const std::string& name);

// Loads the file under the name (an empty name gets the first free "0",
// "1", ...). With keep_existing an existing name is left as it is. volume
// is 0 to 1. Returns the name, or "" on failure.
std::string load_sfx(const std::string& path, const std::string& name, double volume, bool keep_existing);
std::string load_music(const std::string& path, const std::string& name, double volume, bool keep_existing);

// The hot-reload entries of the globals newsfx and newmus: hand the file to
// the watch list, which loads it. The path forms give the watch list's
// count, the named forms the name, or "" when no such sound exists after.
int watch_load_sfx(const std::string& path, double volume);
int watch_load_music(const std::string& path, double volume);
std::string watch_load_named_sfx(const std::string& path, const std::string& name, double volume);
std::string watch_load_named_music(const std::string& path, const std::string& name, double volume);

void delete_sfx(const std::string& name);
void delete_music(const std::string& name);

// Takes the sound off every channel and frees its samples. Returns the last
// channel that played it as its current sound, or -1; with a channel the
// main thread then holds the output lock and the caller releases it.
int detach_sound(Sound& record);

// Frees every sound and empties both registries.
void unload_all_sounds();

// The line logged when a load completes.
std::string sound_loaded_text(const std::string& label, const std::string& path, const SoundSourceInfo& info);
