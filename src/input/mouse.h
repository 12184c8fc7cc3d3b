// What a game can do with the mouse beyond reading it through m: ids: lock
// it to the current window (confined or relative), move the pointer to a
// screen pixel, show or hide the cursor, keep tracking it without focus,
// choose the window a player reads; and system and custom cursors.
// Everything acts on the current window.
#pragma once

#include <cstdint>
#include <string>

struct MouseState;
struct SDL_Surface;
struct Surface;

// 0 none, 1 confined to the window, 2 relative.
void set_mouse_lock(int32_t mode);
int32_t get_mouse_lock();
// Screen pixels; only while the window has focus or tracks the mouse.
void warp_mouse(int32_t x, int32_t y);
void set_cursor_visible(bool visible);
bool cursor_visible();
void set_mouse_track_unfocused(bool flag);
bool mouse_track_unfocused();
void set_player_window(int32_t player);
MouseState& current_mouse_state();

// A cached cursor by name, else a system cursor by its name; false for a
// name that is neither.
bool set_system_cursor(const std::string& name);
// A cursor from a rectangle inside the surface, each pixel scale × scale
// large, stored under the name (shown by set_system_cursor(name)).
void create_custom_cursor(const std::string& name, const Surface* surface, int32_t x, int32_t y, int32_t width,
                          int32_t height, int32_t scale, double hot_x, double hot_y);
// The cursor's pixels: the surface's colour indices from (x, y) through the
// draw palette map and the palette, transparent indices fully transparent,
// each source pixel a scale × scale block. The image is ARGB8888.
void draw_cursor_pixels(const Surface* surface, int32_t x, int32_t y, int32_t scale, SDL_Surface* image);
// The hot spot scaled and kept inside the width × height cursor.
void cursor_hot_spot(double hot_x, double hot_y, int32_t scale, int32_t width, int32_t height, int32_t* x,
                     int32_t* y);
// From a block of cells of the current spritesheet; width and height in cells.
void cursor_from_sprite(const std::string& name, int32_t sprite, double width, double height, double hot_x,
                        double hot_y, int32_t scale);
void cursor_from_surface(const std::string& name, const std::string& surface, double hot_x, double hot_y,
                         int32_t scale);
// Input shutdown: every cursor destroyed.
void destroy_cursors();
