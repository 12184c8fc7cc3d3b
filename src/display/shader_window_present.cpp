// Presenting a shader window: the viewport of each screen mode, the upload
// of palette-indexed surfaces as integer textures, the built-in uniforms and
// the frame itself. The shader does the palette lookup.
#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/time.h"
#include "display/present.h"
#include "display/shader_window.h"
#include "display/window_sdl.h"
#include "graphics/palettes.h"
#include "graphics/surfaces.h"

namespace {

// The cached slot of a name, or (resolve) the program's answer with its warning.
int32_t built_in_location(GlWindow* gl, const char* name, bool resolve) {
    // Resolving queries the program again and overwrites the cached slot, as a newly linked
    // program may place its uniforms elsewhere.
    if (resolve) return uniform_location(gl, name);
    const auto it = gl->slots.find(name);
    // A name never looked up and one cached as missing both give -1, so callers need a single
    // test.
    return it == gl->slots.end() ? -1 : it->second;
}

// The window's context current and its gl record, or null.
GlWindow* current_gl_of(Window* window) {
    if (!window || !window->gl) return nullptr;
    // The uniform calls that follow act on the program in use in the current context. Building or
    // replacing the shader left it in use, so no glUseProgram is needed here.
    SDL_GL_MakeCurrent(window->sdl_window, window->gl->context);
    return window->gl;
}

uint32_t texture_of_unit(const GlWindow* gl, int32_t unit) {
    const auto it = gl->textures.find(unit);
    return it == gl->textures.end() ? 0 : it->second;
}

}  // namespace

GlViewport gl_viewport(ScreenMode mode, int32_t pw, int32_t ph, int32_t sw, int32_t sh, double scale_x,
                       double scale_y) {
    GlViewport view;
    switch (mode) {
    case ScreenMode::intscale: {
        // Integer division keeps whole multiples: a 640 × 360 screen in 1920 × 1000 gives min(2,
        // 3) = 2, hence 1280 × 720 at (320, 140). A target smaller than the screen gives 0 and an
        // empty viewport; the size test avoids dividing by zero.
        const int32_t k = (sw > 0 && sh > 0) ? std::min(ph / sh, pw / sw) : 0;
        view.width = sw * k;
        view.height = sh * k;
        view.x = (pw - view.width) / 2;
        view.y = (ph - view.height) / 2;
        break;
    }
    case ScreenMode::scale: {
        // The tighter axis decides: 320 × 200 in 1000 × 700 gives min(3.5, 3.125), hence 1000 ×
        // 625 at (0, 37).
        const float m = std::min(float(double(ph) / sh), float(double(pw) / sw));
        view.width = trunc_to_i32(double(sw) * m);
        view.height = trunc_to_i32(double(sh) * m);
        view.x = trunc_to_i32(double(pw) - double(sw) * m) >> 1;
        view.y = trunc_to_i32(double(ph) - double(sh) * m) >> 1;
        break;
    }
    case ScreenMode::fixed:
    case ScreenMode::resize:
        view.width = trunc_to_i32(double(sw) * scale_x);
        view.height = trunc_to_i32(double(sh) * scale_y);
        // A scaled screen larger than the target gets a negative offset, which crops both sides
        // evenly: 500 wide at scale 2 in 800 gives x = -100. The shift rounds down, where / 2
        // would round toward zero.
        view.x = trunc_to_i32(double(pw) - double(sw) * scale_x) >> 1;
        view.y = trunc_to_i32(double(ph) - double(sh) * scale_y) >> 1;
        break;
    default:
        view.width = pw;
        view.height = ph;
        break;
    }
    return view;
}

void upload_surface_texture(const Surface* surface) {
    // An integer format must be paired with GL_RED_INTEGER and can't be filtered, hence the
    // nearest filters in setup_sampler. Callers set the unpack alignment to 1, since row widths
    // need not be multiples of four.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8UI, surface->width, surface->height, 0, GL_RED_INTEGER, GL_UNSIGNED_BYTE,
                 surface_pixels(surface));
}

void update_palette_uniform(Window* window, bool resolve) {
    GlWindow* gl = current_gl_of(window);
    if (!gl) return;
    const int32_t location = built_in_location(gl, "palette", resolve);
    if (location < 0) return;
    const uint32_t* colours = installed_palette().colors;
    float values[256 * 3];
    for (int i = 0; i < 256; ++i) {
        // The window's map is applied here, so remapping a colour leaves the surface's pixels
        // alone.
        const uint32_t c = colours[window->screen_palette_map[i]];
        values[i * 3 + 0] = float((c >> 16) & 255) / 255.0f;
        values[i * 3 + 1] = float((c >> 8) & 255) / 255.0f;
        values[i * 3 + 2] = float(c & 255) / 255.0f;
    }
    // The count is in vec3 entries, not floats.
    glUniform3fv(location, 256, values);
}

void update_screen_size_uniform(Window* window, bool resolve) {
    GlWindow* gl = current_gl_of(window);
    if (!gl) return;
    const int32_t location = built_in_location(gl, "screenSize", resolve);
    // The name is resolved before the screen is tested, so its slot is cached even while there is
    // no screen.
    if (location < 0 || !window->screen) return;
    glUniform2f(location, float(window->screen->width), float(window->screen->height));
}

void update_overlay_size_uniform(Window* window, bool resolve) {
    GlWindow* gl = current_gl_of(window);
    if (!gl) return;
    const int32_t location = built_in_location(gl, "overlaySize", resolve);
    if (location < 0 || !window->overlay) return;
    glUniform2f(location, float(window->overlay->width), float(window->overlay->height));
}

void update_real_size_uniform(Window* window, bool resolve) {
    GlWindow* gl = current_gl_of(window);
    if (!gl) return;
    const int32_t location = built_in_location(gl, "realSize", resolve);
    if (location < 0) return;
    int32_t width = 0, height = 0;
    window_pixel_size(window->sdl_window, &width, &height);
    glUniform2f(location, float(width), float(height));
}

void gl_present(Window* window) {
    if (!window || !window->gl) {
        log_error("Attempting shader flip on non-shader window.");
        return;
    }
    GlWindow* gl = current_gl_of(window);
    // Sent every frame, so palette changes show without a new upload request; not resolving avoids
    // a repeated warning when the shader lacks the name.
    update_palette_uniform(window, false);
    // A missing name is cached as -1, a location glUniform ignores silently.
    glUniform1f(lookup_shader_slot(gl, "time", false), float(get_time()));
    glUniform1i(lookup_shader_slot(gl, "overlayCKey", false), window->overlay_key);
    if (!window->screen) return;

    int32_t pw = 0, ph = 0;
    window_pixel_size(window->sdl_window, &pw, &ph);
    const GlViewport view = gl_viewport(window->screen_mode, pw, ph, window->screen->width, window->screen->height,
                                        window->scale_x, window->scale_y);
    glViewport(view.x, view.y, view.width, view.height);

    const uint32_t c = window_background_colour(window);
    glClearColor(float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f, 1.0f);
    // Clearing ignores the viewport, so the bars around the screen get the background colour too.
    glClear(GL_COLOR_BUFFER_BIT);

    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture_of_unit(gl, 0));
    upload_surface_texture(window->screen);
    if (window->overlay) {
        glActiveTexture(GL_TEXTURE1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glBindTexture(GL_TEXTURE_2D, texture_of_unit(gl, 1));
        upload_surface_texture(window->overlay);
    }
    check_gl_errors();
    // The fan makes two triangles from the four corners in the vertex array bound when the window
    // was built.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    check_gl_errors();
    SDL_GL_SwapWindow(window->sdl_window);
    check_gl_errors();
}
