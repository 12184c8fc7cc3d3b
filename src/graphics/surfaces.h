// Surfaces: named palette-indexed images whose pixels are the region
// "<name>_srf" of a memory chunk; the registry of named surfaces, the
// one-pixel fallback surface "pixel", the draw target, and graphics start-up,
// reset and shutdown.
//
// Window screens are surfaces too, but are never registered: the window code
// builds "<window>_screen" with make_surface_record, keeps the record itself
// and releases it with destroy_surface_record. Everything that draws into a
// surface or reads it works on screens the same way.
#pragma once

#include <cstdint>
#include <string>

#include "core/memory_chunks.h"
#include "graphics/sprite_grid.h"

struct Surface {
    std::string name;
    int32_t width = 0;   // at least 1
    int32_t height = 0;  // at least 1
    // The region's handle; pixel (x, y) is byte y × width + x from *pixels.
    RegionCell* pixels = nullptr;
    std::string chunk_name;  // the chunk that holds the region
    uint32_t address = 0;    // the region's offset in that chunk
    uint8_t targeted = 0;    // once a draw target; the reset deletes such surfaces
    SpriteGrid grid;
    uint8_t is_protected = 0;  // a window's overlay: delete_surface refuses it
};

// The pixels' current address (the chunk may have moved since last time).
inline uint8_t* surface_pixels(const Surface* surface) { return *surface->pixels; }

// --- records -------------------------------------------------------------

// A record with its region in the current chunk, not registered. A negative
// address places the region first-fit and receives the offset chosen. Null
// after the error on an empty name, a zero size or a refused request.
Surface* make_surface_record(uint32_t width, uint32_t height, const std::string& name, int32_t& address);
// Frees the region (through its handle) and the record; draw states that
// used it as target or spritesheet fall back to the one-pixel surface, and
// those fields stay recorded for a following redirect_forgotten_refs.
void destroy_surface_record(Surface* surface);
// The one-pixel surface: byte 0 of the system chunk, never registered.
Surface* pixel_surface();

// --- the registry -------------------------------------------------------

Surface* create_surface(uint32_t width, uint32_t height, const std::string& name, int32_t& address);
// The first half of replacing a surface by name: a registered one is deleted
// (its users recorded for redirect_forgotten_refs), otherwise the record is
// emptied. False, with a warning, for a window's overlay, which is kept.
// After creating the new surface, redirect_forgotten_refs(new, true).
// Replacing a registered surface warns, unless `warn` is false: the watch
// list loading a changed image again is no sign of trouble.
bool begin_surface_replacement(const std::string& name, bool warn = true);
// Deletes a surface of that name first (and moves its users to the new one).
// Returns the name, or "" on failure.
std::string replace_surface(uint32_t width, uint32_t height, const std::string& name, int32_t address);
std::string new_unique_surface(uint32_t width, uint32_t height, int32_t address);
// "1", "2", ...: the first number not registered.
std::string unique_surface_name();
// A source ending with ".png" is a PNG file; anything else a data string.
std::string new_surface_from_source(const std::string& source, const std::string& name, int32_t address);
std::string new_unique_surface_from_source(const std::string& source, int32_t address);
int watch_surface_file(const std::string& file);
std::string watched_png_surface(const std::string& file, const std::string& name);
// Loads a PNG into a surface of that name, each pixel the nearest palette
// index. The watch list's reload of surface PNGs calls it too, with
// `warn_replacing` false.
std::string load_png_into_surface(const std::string& file, const std::string& name, bool warn_replacing = true);
// "[h]<width>:<hex digits>", one digit per pixel with the 'h' prefix, else two.
Surface* surface_from_data_string(const std::string& data, const std::string& name, int32_t& address);
// The current target as a data string.
std::string export_surface_string();
void delete_surface(const std::string& name);
bool surface_exists(const std::string& name);
Surface* find_surface(const std::string& name);
// For a name that is not registered the outs are left untouched.
void surface_memory(const std::string& name, uint32_t* address, uint32_t* size, std::string* chunk_name);
void surface_size(const std::string& name, int32_t* width, int32_t* height);
void surface_memory_of_record(const Surface* surface, uint32_t* address, uint32_t* size, std::string* chunk_name);
void surface_size_of_record(const Surface* surface, int32_t* width, int32_t* height);
void set_surface_protected(const std::string& name, uint8_t flag);

// --- the draw target ----------------------------------------------------

void set_target(const std::string& name);
// The current window's screen, or the one-pixel surface without a window.
void reset_target();
bool target_is_screen();
std::string get_target_name();
void get_target_memory(uint32_t* address, uint32_t* size, std::string* chunk_name);
void get_target_size(int32_t* width, int32_t* height);

// --- start-up, reset, shutdown -------------------------------------------

// Windows and fonts start, reset and end around these: the program's top
// composes the whole sequences (src/app/sequences.cpp).
void gfx_init();
// Deletes the surfaces that were draw targets, and resets the current draw
// state; with all set, every surface goes.
void gfx_soft_reset(bool all);
// Shutdown, once every window is gone: deletes every surface and the
// one-pixel fallback.
void gfx_delete_surfaces();
void gfx_shutdown();
