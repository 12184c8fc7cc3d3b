// What a game can read and change on the current window after it exists:
// modes' names, title, overlay, always-on-top, the desktop colour key,
// position and size, focus, background colour and the close handler. Every
// call acts on the current window and does nothing (or gives the value
// named) without one.
#pragma once

#include <cstdint>
#include <string>

#include "display/windows.h"

// "resize", "fullscreen", "borderless", "fixed"; "none" for any other mode,
// "" without a window.
std::string get_window_mode();
// The screen mode's name ("stretch" for every value outside 2 to 5) and the
// effective scale; "" and no scale without a window.
std::string get_screen_mode(double* scale_x, double* scale_y);
std::string get_window_title();
std::string get_window_name();
// False when there is no overlay (or no window).
bool get_overlay_name(std::string* name);
bool is_always_on_top();
int32_t get_transparency_key();
// Bounds of the display that shows the window: right = left + width.
void get_display_rect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void get_window_rect(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
bool window_has_focus();
// -1 without a window.
int32_t get_background_colour();

void set_window_title(const std::string& title);
// Moves the window; resizes it only when both sizes are above 0.
void set_window_rect(int32_t x, int32_t y, int32_t width, int32_t height);
void raise_window(bool flag);
// Values above 255 are stored as 255; negative ones (black bars) as they are.
void set_background_colour(int16_t index);
// An empty name removes the overlay; a registered surface becomes it,
// protected from deletion while it is.
void set_overlay(const std::string& name, uint8_t key);
// Rebuilds the SDL window with or without the always-on-top flag; a shader
// window keeps its shader.
void set_always_on_top(bool flag);
// Desktop pixels of palette colour index's low byte show through the
// window (where the window system allows it); a negative index removes the
// key. The colour is the palette's at the time of the call.
void set_transparency_key(int32_t index, bool click_through);
void set_window_close_handler(WindowCloseHandler handler);
// Applies a key colour (0xRRGGBB) to the current window where possible;
// set_transparency_key and the rebuilds that lose the key use it.
void reapply_colour_key(Window* window, uint32_t rgb);
// The presenter calls it after drawing a frame: a keyed window's shape
// follows what it shows.
void present_colour_key(Window* window);
