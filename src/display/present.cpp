// Presenting screens on the renderer path, the logical presentation of each
// screen mode, and the screen's size and offset for the mouse mapping.
// Windows with a shader are handed to the shader path whole.
//
// Each present first folds the screen palette map and the palette into one
// 256-entry colour table, so the conversion is one lookup per pixel written
// straight into the locked streaming texture.
#include "display/present.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "display/shader_window.h"
#include "display/window_modes.h"
#include "display/window_sdl.h"
#include "display/window_settings.h"
#include "display/windows.h"
#include "graphics/palettes.h"
#include "graphics/row_kernels.h"
#include "graphics/surfaces.h"

namespace {

// Stretch, intscale and scale are placed by SDL's logical size; the others
// are shown at the stored scale.
bool placed_by_logical_size(ScreenMode mode) {
    return mode == ScreenMode::stretch || mode == ScreenMode::intscale || mode == ScreenMode::scale;
}

// The screen's top-left corner in a window of pw × ph pixels at scale
// (sx, sy), centred; the halves are taken first, so an odd size loses its
// half pixel.
void centred_offset(const Surface* screen, int32_t pw, int32_t ph, double sx, double sy, int32_t* x, int32_t* y) {
    if (x) *x = trunc_to_i32((pw >> 1) - double(uint32_t(screen->width) >> 1) * sx);
    if (y) *y = trunc_to_i32((ph >> 1) - double(uint32_t(screen->height) >> 1) * sy);
}

// A pixel position in render-scaled units. SDL multiplies it back by the
// scale in single precision and the software renderer truncates: nudge the
// value until the product lands on the pixel rather than just short of it.
float scaled_coordinate(int32_t pixel, float scale) {
    float value = float(pixel) / scale;
    if (pixel >= 0) {
        while (value * scale < float(pixel)) value = std::nextafter(value, INFINITY);
    } else {
        while (value * scale > float(pixel)) value = std::nextafter(value, -INFINITY);
    }
    return value;
}

// Converts a surface into a locked texture, never past either's size.
bool convert_into_texture(SDL_Texture* texture, const Surface* surface, const uint32_t* colours) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    const int32_t width = std::min(tw, surface->width), height = std::min(th, surface->height);
    if (surface->width == width) {
        convert_indexed_rows(surface_pixels(surface), width, height, colours, static_cast<uint32_t*>(pixels),
                             pitch / 4);
    } else {
        const uint8_t* row = surface_pixels(surface);
        for (int32_t y = 0; y < height; ++y, row += surface->width)
            convert_indexed_rows(row, width, 1, colours,
                                 reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * pitch), 0);
    }
    SDL_UnlockTexture(texture);
    return true;
}

void update_overlay_texture(Window* window) {
    uint32_t colours[256];
    build_present_colours(window->screen_palette_map, installed_palette().colors, window->overlay_key, colours);
    convert_into_texture(window->overlay_texture, window->overlay, colours);
}

// Draws a texture over the screen's area: the whole logical area, the whole
// window when stretched, or at the stored scale centred in the window.
void draw_screen_area(Window* window, SDL_Texture* texture) {
    if (placed_by_logical_size(window->screen_mode)) {
        SDL_RenderCopy(window->renderer, texture, nullptr, nullptr);
        return;
    }
    int32_t pw = 0, ph = 0, x = 0, y = 0;
    window_pixel_size(window->sdl_window, &pw, &ph);
    centred_offset(window->screen, pw, ph, window->scale_x, window->scale_y, &x, &y);
    float fx = 1, fy = 1;
    SDL_RenderGetScale(window->renderer, &fx, &fy);
    const SDL_FRect area{scaled_coordinate(x, fx), scaled_coordinate(y, fy), float(window->screen->width),
                         float(window->screen->height)};
    SDL_RenderCopyF(window->renderer, texture, nullptr, &area);
}

}  // namespace

void build_present_colours(const uint8_t* map, const uint32_t* palette, int32_t transparent, uint32_t* colours) {
    for (int i = 0; i < 256; ++i) {
        const uint32_t colour = palette[map[i]];
        colours[i] = map[i] == transparent ? colour & 0x00FFFFFFu : colour;
    }
}

void convert_indexed_rows(const uint8_t* indices, int32_t width, int32_t height, const uint32_t* colours,
                          uint32_t* dst, int32_t dst_pitch) {
    if (width <= 0 || height <= 0) return;
    // Rows that lie back to back on both sides are one run.
    if (dst_pitch == width) {
        convert_indices(indices, size_t(width) * size_t(height), colours, dst);
        return;
    }
    for (int32_t y = 0; y < height; ++y)
        convert_indices(indices + size_t(y) * size_t(width), size_t(width), colours,
                        dst + size_t(y) * size_t(dst_pitch));
}

uint32_t window_background_colour(const Window* window) {
    if (window->background_colour < 0) return 0xFF000000u;
    return installed_palette().colors[window->screen_palette_map[uint8_t(window->background_colour)]];
}

bool update_screen_texture(Window* window) {
    uint32_t colours[256];
    build_present_colours(window->screen_palette_map, installed_palette().colors, -1, colours);
    if (convert_into_texture(window->screen_texture, window->screen, colours)) return true;
    log_warning("Could not lock SDL texture for writing: " + sdl_error_text());
    return false;
}

void present_window(Window* window) {
    if (window->gl) {
        gl_present(window);
        return;
    }
    // A window whose SDL window could not be rebuilt shows nothing.
    if (!window->renderer || !window->screen_texture || !window->screen) return;
    update_screen_texture(window);
    if (window->overlay && window->overlay_texture) update_overlay_texture(window);

    SDL_Renderer* renderer = window->renderer;
    SDL_SetRenderTarget(renderer, nullptr);
    const uint32_t background = window_background_colour(window);
    SDL_SetRenderDrawColor(renderer, uint8_t(background >> 16), uint8_t(background >> 8), uint8_t(background), 255);
    SDL_RenderClear(renderer);
    draw_screen_area(window, window->screen_texture);
    if (window->overlay && window->overlay_texture) draw_screen_area(window, window->overlay_texture);
    present_colour_key(window);
    SDL_RenderPresent(renderer);
}

void present_current_window() {
    if (Window* window = current_window()) present_window(window);
}

void present_all_windows() {
    for (Window* window : registered_windows()) present_window(window);
}

void present_named_window(const std::string& name) {
    Window* window = find_window(name);
    if (!window) {
        log_error("Window '" + name + "' doesn't exist.");
        return;
    }
    present_window(window);
}

void apply_logical_presentation() {
    Window* window = current_window();
    if (!window || !window->renderer || !window->screen) return;
    SDL_Renderer* renderer = window->renderer;
    switch (window->screen_mode) {
    case ScreenMode::stretch:
        // SDL2's logical size always keeps the aspect: a stretched screen
        // is drawn over the whole window instead.
        SDL_RenderSetIntegerScale(renderer, SDL_FALSE);
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        SDL_RenderSetScale(renderer, 1.0f, 1.0f);
        break;
    case ScreenMode::intscale:
        SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
        SDL_RenderSetLogicalSize(renderer, window->screen->width, window->screen->height);
        break;
    case ScreenMode::scale:
        SDL_RenderSetIntegerScale(renderer, SDL_FALSE);
        SDL_RenderSetLogicalSize(renderer, window->screen->width, window->screen->height);
        break;
    default:
        // Setting a logical size resets the scale, so the scale comes last.
        SDL_RenderSetIntegerScale(renderer, SDL_FALSE);
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        SDL_RenderSetScale(renderer, float(window->scale_x), float(window->scale_y));
        break;
    }
    SDL_RenderClear(renderer);
}

void get_screen_size(int32_t* width, int32_t* height) {
    const Window* window = current_window();
    if (!window || !window->screen) return;
    if (width) *width = window->screen->width;
    if (height) *height = window->screen->height;
}

void get_screen_offset(int32_t* x, int32_t* y, double* scale_x, double* scale_y) {
    const Window* window = current_window();
    if (!window || !window->screen) return;
    int32_t pw = 0, ph = 0;
    window_pixel_size(window->sdl_window, &pw, &ph);
    double sx = 0, sy = 0;
    get_window_scale(&sx, &sy, window);
    centred_offset(window->screen, pw, ph, sx, sy, x, y);
    if (scale_x) *scale_x = sx;
    if (scale_y) *scale_y = sy;
}
