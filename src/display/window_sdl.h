// SDL pieces shared by window creation, screen resizing and window
// recreation: the textures a window draws through, SDL's error text and the
// window's size in pixels.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

// SDL refuses windows larger than this either way; also the largest
// texture assumed of a renderer that names none (as the software one).
inline constexpr int32_t max_window_side = 16384;

// The largest texture side the renderer takes (max_window_side without a
// renderer or when it names none).
int32_t largest_texture_side(SDL_Renderer* renderer);

// An ARGB8888 streaming texture with nearest scaling and no colour or alpha
// modulation; blending on for an overlay, off for a screen. Null on failure
// (SDL's error text says why), also for a size past largest_texture_side.
SDL_Texture* make_window_texture(SDL_Renderer* renderer, int32_t width, int32_t height, bool blend);
// Destroys a texture make_window_texture made, giving its bytes back to the
// memory budget.
void destroy_window_texture(SDL_Texture* texture);

std::string sdl_error_text();

// The SDL window's size in pixels; 0 × 0 without a window.
void window_pixel_size(SDL_Window* window, int32_t* width, int32_t* height);

// A double truncated toward zero into 32 bits; outside that range, or NaN,
// the most negative value.
int32_t trunc_to_i32(double value);
