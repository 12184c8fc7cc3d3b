// Desktop colour-key transparency of a window: the window's pixels of the
// key colour are cut out so the desktop shows through them.
//
// Built on SDL2's shaped windows. SDL2 can only make a window shaped when
// it creates it, and makes every shaped window borderless and not
// resizable, so the display applies a key only to borderless windows on a
// video driver with shaped windows (X11); any other window stays opaque.
#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_Window;

// The running video driver can make shaped windows.
bool colour_key_shapes_available();
// A new shaped window at that place, or null when the driver has none.
SDL_Window* create_colour_key_window(const char* title, int x, int y, int width, int height, uint32_t flags);
// The renderer for a shaped window, one that leaves it shaped.
SDL_Renderer* create_colour_key_renderer(SDL_Window* window);
bool is_colour_key_window(SDL_Window* window);
// The key of a shaped window: 0xRRGGBB, kept as given (a later palette
// change does not move it).
void set_colour_key(SDL_Window* window, uint32_t rgb);
void clear_colour_key(SDL_Window* window);
// The window's key, when it has one.
bool colour_key_of(SDL_Window* window, uint32_t* rgb);
// Sets a window's size and leaves it where it is. SDL2 parks a shaped X11
// window off the desktop whenever its size is set, until its next shape;
// a shaped window gets its last shape again at once (a whole one when the
// size changed: the next frame cuts the key out) and is put back.
void set_window_size_in_place(SDL_Window* window, int width, int height);
// Cuts the key's pixels out of a shaped window that shows this frame
// (width × height ARGB pixels, the window's size); the shape is sent only
// when it changed.
void update_colour_key_shape(SDL_Window* window, const uint32_t* argb, int width, int height);
