// Window settings on the current window: the values winspec reads and the
// changes it makes, the overlay and the close handler.
#include "display/window_settings.h"

#include <SDL.h>

#include "core/log.h"
#include "core/memory_budget.h"
#include "display/shader_window.h"
#include "display/window_modes.h"
#include "display/window_sdl.h"
#include "graphics/surfaces.h"
#include "platform/window_colour_key.h"

namespace {

// Drops the window's overlay: its surface may be deleted again (unless
// another window shows it too).
void release_overlay(Window* window) {
    // Comes before the overlay pointer is cleared: the window is all this call gets to find the
    // surface by.
    unprotect_overlay(window);
    if (window->overlay_texture) destroy_window_texture(window->overlay_texture);
    window->overlay = nullptr;
    window->overlay_texture = nullptr;
}

}  // namespace

// Reads the window's record, not SDL's flags, so it gives the last mode set_window_mode accepted;
// an unknown name there leaves it unchanged.
std::string get_window_mode() {
    const Window* window = current_window();
    if (!window) return "";
    switch (window->window_mode) {
    case WindowMode::resize: return "resize";
    case WindowMode::fullscreen: return "fullscreen";
    case WindowMode::borderless: return "borderless";
    case WindowMode::fixed: return "fixed";
    default: return "none";
    }
}

std::string get_screen_mode(double* scale_x, double* scale_y) {
    const Window* window = current_window();
    if (!window) return "";
    // A 320 x 200 screen in a 1000 x 700 pixel window gives 3 and 3 for intscale, 3.125 and 3.125
    // for scale, 3.125 and 3.5 for stretch. Without a screen both values stay as the caller set
    // them.
    get_window_scale(scale_x, scale_y, window);
    switch (window->screen_mode) {
    case ScreenMode::intscale: return "intscale";
    case ScreenMode::scale: return "scale";
    case ScreenMode::fixed: return "fixed";
    case ScreenMode::resize: return "resize";
    default: return "stretch";
    }
}

std::string get_window_title() {
    const Window* window = current_window();
    return window && window->sdl_window ? SDL_GetWindowTitle(window->sdl_window) : "";
}

std::string get_window_name() {
    const Window* window = current_window();
    return window ? window->name : "";
}

bool get_overlay_name(std::string* name) {
    const Window* window = current_window();
    if (!window || !window->overlay) return false;
    *name = window->overlay->name;
    return true;
}

bool is_always_on_top() {
    const Window* window = current_window();
    return window && window->sdl_window && (SDL_GetWindowFlags(window->sdl_window) & SDL_WINDOW_ALWAYS_ON_TOP);
}

int32_t get_transparency_key() {
    const Window* window = current_window();
    return window ? window->transparency_key : -1;
}

void get_display_rect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    const Window* window = current_window();
    if (!window || !window->sdl_window) return;
    SDL_Rect bounds{0, 0, 0, 0};
    const int display = SDL_GetWindowDisplayIndex(window->sdl_window);
    // SDL reports failure as a negative index or a nonzero result; the four values then keep what
    // the caller put in them.
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return;
    *left = bounds.x;
    *top = bounds.y;
    *right = bounds.x + bounds.w;
    *bottom = bounds.y + bounds.h;
}

void get_window_rect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    const Window* window = current_window();
    if (!window || !window->sdl_window) return;
    int wx = 0, wy = 0, ww = 0, wh = 0;
    SDL_GetWindowPosition(window->sdl_window, &wx, &wy);
    // This size is in SDL's window coordinates, which on a high-density display can differ from
    // the pixels window_pixel_size gives.
    SDL_GetWindowSize(window->sdl_window, &ww, &wh);
    *x = wx;
    *y = wy;
    *width = ww;
    *height = wh;
}

bool window_has_focus() {
    const Window* window = current_window();
    return window && window->sdl_window && (SDL_GetWindowFlags(window->sdl_window) & SDL_WINDOW_INPUT_FOCUS);
}

int32_t get_background_colour() {
    const Window* window = current_window();
    // A stored colour may be negative too, so -1 alone doesn't prove that there is no window.
    return window ? window->background_colour : -1;
}

void set_window_title(const std::string& title) {
    const Window* window = current_window();
    if (window && window->sdl_window) SDL_SetWindowTitle(window->sdl_window, title.c_str());
}

void set_window_rect(int32_t x, int32_t y, int32_t width, int32_t height) {
    Window* window = current_window();
    if (!window || !window->sdl_window) return;
    // The desktop window's frame follows its size: the game's numbers,
    // held to the memory budget before SDL reserves them.
    const bool resized = width > 0 && height > 0;
    // Four bytes a pixel, widened before multiplying so that large sizes don't overflow 32 bits:
    // 640 x 480 needs 1228800 bytes.
    const uint64_t frame = resized ? uint64_t(width) * uint64_t(height) * 4 : 0;
    const uint64_t held = window->frame_hold.bytes;
    // Growing takes only the difference: from 640 x 480 to 800 x 600 that is 691200 bytes more. A
    // refusal returns before the position is set, so the window doesn't move either.
    if (resized && frame > held && !window->frame_hold.take(frame - held)) {
        log_error("Could not resize window '" + window->name + "': " + std::to_string(width) + " x " +
                  std::to_string(height) + " pixels would be " + over_budget_text() + ".");
        return;
    }
    SDL_SetWindowPosition(window->sdl_window, x, y);
    if (!resized) return;
    set_window_size_in_place(window->sdl_window, width, height);
    // Shrinking gives the whole hold back and takes the smaller amount anew, once the window has
    // its new size.
    if (frame < held) {
        window->frame_hold.release();
        window->frame_hold.take(frame);
    }
}

void raise_window(bool flag) {
    const Window* window = current_window();
    // False leaves the window where it is in the stacking order; it doesn't lower it.
    if (flag && window && window->sdl_window) SDL_RaiseWindow(window->sdl_window);
}

void set_background_colour(int16_t index) {
    Window* window = current_window();
    if (window) window->background_colour = index > 255 ? int16_t(255) : index;
}

void set_overlay(const std::string& name, uint8_t key) {
    Window* window = current_window();
    if (!window) return;
    if (name.empty()) {
        release_overlay(window);
        log_info("Removed overlay on " + window->name);
        return;
    }
    // Looked up before the old overlay is released, so an unknown name leaves the current one in
    // place.
    Surface* surface = find_surface(name);
    if (!surface) {
        log_error("Cannot use inexistant surface '" + name + "' as sreen overlay.");
        return;
    }
    // Release must come before protecting: when the same surface is set again, the reverse order
    // would end with it unprotected.
    release_overlay(window);
    window->overlay = surface;
    surface->is_protected = 1;
    if (window->renderer)
        window->overlay_texture = make_window_texture(window->renderer, surface->width, surface->height, true);
    // present_colour_key compares this with the overlay pixel's index after the screen palette
    // map; on a match the screen's pixel shows.
    window->overlay_key = key;
    update_overlay_size_uniform(window, false);
    log_info("Set " + surface->name + " as overlay surface for " + window->name);
}

void set_always_on_top(bool flag) {
    Window* window = current_window();
    if (!window || !window->sdl_window) return;
    uint32_t key = 0;
    // Read now because the rebuild destroys the SDL window the key belongs to.
    const bool keyed = colour_key_of(window->sdl_window, &key);
    // recreate_window doesn't carry always-on-top over by itself, so leaving it out of the added
    // flags is enough to switch it off.
    if (window->gl) {
        // The rebuilt window is an OpenGL window again and takes over the
        // context, so the shader, its textures and uniforms stay.
        recreate_window(flag ? SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_OPENGL : SDL_WINDOW_OPENGL, false);
        // A failed rebuild leaves sdl_window null; the GL record is then dropped, having no window
        // to draw to.
        if (window->sdl_window) {
            SDL_GL_MakeCurrent(window->sdl_window, window->gl->context);
        } else {
            destroy_gl_window(window);
        }
    } else {
        recreate_window(SDL_WINDOW_ALWAYS_ON_TOP, !flag);
    }
    // Does nothing after a failed rebuild or for a shader window, as reapply_colour_key needs both
    // an SDL window and a renderer.
    if (keyed) reapply_colour_key(window, key);
}

void set_window_close_handler(WindowCloseHandler handler) {
    // close_window calls this before deleting the window, except for default_window_close, which
    // makes it stop the program after the deletion; with null the window is just deleted.
    if (Window* window = current_window()) window->on_close = handler;
}
