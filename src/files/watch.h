// The watch list: every loader of a file-backed resource hands its request
// over as a reload key and a one-letter resource type. The watch list loads
// the resource by calling that type's loader back, remembers the key so that
// an update pass can load the file again when its modification time
// changes, and records an explicit watch through which the resource can be
// forgotten again.
//
// A reload key is a path, optionally '|' and a name, optionally a quote
// character and a parameter text. A path whose last component holds the
// wildcards '*' and '?' matches every such file of its folder; '<' and '>'
// around part of the path choose which part of each match names it
// ("gfx/<*.png>" names gfx/a.png "a.png").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// 'p' surface PNG, 'q' palette PNG, 'P' PNG font, 'a' TrueType font,
// 'w' sound effect, 'm' music, 'l' Lua script, 's' shader file, 'f' a file
// handed to the game's callback. Any other letter is kept but loads nothing.
using ResourceType = char;

// What every loader calls. Mode 0 registers without loading; 1 loads a file
// on disk when it is new to the watch list or changed, and a packed
// resource only the first time its key is registered; 2 always loads;
// larger modes load files on disk as 1 and packed resources as 2. With
// recheck, update passes check the key again. Returns what watch_path does.
int watch_register(const std::string& key, ResourceType type, int32_t mode, bool recheck);
// Registers (when registration is set), checks and loads. The number of
// files matched on disk (1 for a named key), 1 for a packed resource (0 when
// it was loaded already) or the length of a packed listing.
int watch_path(const std::string& key, ResourceType type, int32_t mode, bool registration);
// Dispatches one load to the loader of the type.
void watch_reload(const std::string& path, const std::string& name, std::string_view parameters,
                  ResourceType type, const std::string& key, bool quiet, bool asked);
// One update pass over the watched keys. Automatic passes (a game window
// gaining focus) run only while automatic reloading is on and a game is
// running or crashed. A crashed game is resumed after a pass that reloaded
// something.
void watch_update(bool automatic);
// Start-up and every reset: no watched keys, no explicit watches,
// registering on. Packed bookkeeping and modification times stay.
void watch_reset();

// Forget watches: the one of that type whose path part is `text` (deleters
// pass the resource's name), every one whose path part is `text`, or every
// one of a type. A resource whose own reload installs it (a palette, a
// shader) keeps its watch through that reload.
void unwatch_resource(const std::string& text, ResourceType type);
void unwatch_path(const std::string& text);
void unwatch_type(ResourceType type);

// Returns the previous value.
bool set_watch_registering(bool on);
// Flips automatic reloading and says so on the console.
void toggle_watch_auto_update();

// The parameter texts of reload keys. Integers: decimal digits, 'x' switches
// to hexadecimal and '-' negates; the first other character ends the number;
// arithmetic wraps at 32 bits. Numbers: digits with '-' and '.', no exponent.
int32_t parse_param_int(std::string_view text);
double parse_param_number(std::string_view text);
