// Presenting screens: each window's palette-indexed screen (and overlay)
// turned into ARGB pixels through the window's screen palette map and the
// palette, scaled into the window as its screen mode asks; and where the
// screen lies in the window, which input uses to map the mouse.
#pragma once

#include <cstdint>
#include <string>

struct Window;

void present_window(Window* window);
// Nothing without a current window.
void present_current_window();
// Every registered window; the frame sequence calls this once a frame.
void present_all_windows();
// Reports "Window '<name>' doesn't exist." for a name not registered.
void present_named_window(const std::string& name);
// The current window renderer's logical size and scale for its screen mode.
void apply_logical_presentation();

// The current window's screen size; nothing written without a window.
void get_screen_size(int32_t* width, int32_t* height);
// Where the screen's top-left corner lies in the current window at the
// effective scale, and that scale; nothing written without a window.
void get_screen_offset(int32_t* x, int32_t* y, double* scale_x, double* scale_y);

// The colour each index shows as: palette[map[i]], with alpha 0 where
// map[i] is the transparent index (-1: none).
void build_present_colours(const uint8_t* map, const uint32_t* palette, int32_t transparent, uint32_t* colours);
// Converts rows of indices (width bytes each, one after the other) into
// ARGB rows dst_pitch pixels apart.
void convert_indexed_rows(const uint8_t* indices, int32_t width, int32_t height, const uint32_t* colours,
                          uint32_t* dst, int32_t dst_pitch);
// The colour painted around the screen: the palette colour of the
// background index through the screen palette map; opaque black for a
// negative index.
uint32_t window_background_colour(const Window* window);
// Writes the window's screen into its screen texture; false, with the
// warning, when the texture can't be locked.
bool update_screen_texture(Window* window);
