// Screenshots through a window's shader. Each window that was shot keeps an
// off-screen framebuffer with an RGBA texture in its own context; the next
// shot of the same size reuses the texture's storage. The records outlive
// their contexts and are dropped when a new context is built for the window.
#include "display/screenshots_gl.h"

#include <GL/glew.h>
#include <SDL.h>
#include <lodepng.h>

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "core/time.h"
#include "display/shader_window.h"
#include "display/windows.h"
#include "files/paths.h"
#include "graphics/draw_state.h"
#include "graphics/surfaces.h"
#include "platform/write_file.h"

namespace {

struct ShotFramebuffer {
    uint32_t framebuffer = 0;
    uint32_t texture = 0;  // RGBA, the framebuffer's colour attachment 0
    int32_t width = 0;
    int32_t height = 0;
};

std::unordered_map<const Window*, ShotFramebuffer> shot_framebuffer_map;

// A width × height × 4 byte buffer, or empty when it can't be had (also
// when the size does not fit in memory's address range).
std::vector<uint8_t> rgba_buffer(int32_t width, int32_t height) {
    const uint64_t bytes = uint64_t(uint32_t(width)) * uint64_t(uint32_t(height)) * 4u;
    if (bytes == 0 || bytes > uint64_t(SIZE_MAX) / 2) return {};
    try {
        return std::vector<uint8_t>(size_t(bytes));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

void attach_shot_texture(uint32_t texture) {
    // glFramebufferTexture is OpenGL 3.2; a 3.0 driver has only the 2D form,
    // which does the same for a 2D texture.
    if (glFramebufferTexture) {
        glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, 0);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
}

void write_png(std::string path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
    // Always RGBA, 8 bits: the encoder is not let to pick a smaller type.
    lodepng::State state;
    state.encoder.auto_convert = 0;
    state.info_png.color.colortype = LCT_RGBA;
    state.info_png.color.bitdepth = 8;
    std::vector<uint8_t> encoded;
    const unsigned error = lodepng::encode(encoded, rgba.data(), unsigned(width), unsigned(height), state);
    if (error) {
        log_warning(std::string("Couldn't save srfshot: ") + lodepng_error_text(error));
        return;
    }
    std::string extension = ".png";
    const std::string resolved = find_file_ext(path, extension, true);
    // A write that failed is not reported as saved.
    const std::string_view bytes(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    if (const int error = write_whole_file(resolved, bytes)) {
        log_warning("Couldn't save srfshot at " + escape_log_text(resolved) + ": " + std::strerror(error));
        return;
    }
    log_info("Saved srfshot at " + escape_log_text(resolved));
}

}  // namespace

void forget_shot_framebuffer(const Window* window) { shot_framebuffer_map.erase(window); }

bool shot_framebuffer_size(const Window* window, int32_t* width, int32_t* height) {
    const auto it = shot_framebuffer_map.find(window);
    if (it == shot_framebuffer_map.end()) return false;
    *width = it->second.width;
    *height = it->second.height;
    return true;
}

void gl_srfshot(const std::string& path, int32_t width, int32_t height) {
    Window* window = current_window();
    if (!window) return;
    if (!window->gl) {
        log_error("Attempting shader flip on non-shader window.");
        return;
    }
    GlWindow* gl = window->gl;
    // The draw target stands in for the screen (the fallback surface when
    // nothing else is).
    const Surface* target = current_state()->target;
    if (!target) return;
    make_gl_current(window);
    glUniform1f(lookup_shader_slot(gl, "time", false), float(get_time()));
    glUniform1i(lookup_shader_slot(gl, "overlayCKey", false), window->overlay_key);

    const auto found = shot_framebuffer_map.find(window);
    ShotFramebuffer shot = found == shot_framebuffer_map.end() ? ShotFramebuffer{} : found->second;
    const bool fresh = found == shot_framebuffer_map.end();
    if (fresh) {
        glGenFramebuffers(1, &shot.framebuffer);
        glGenTextures(1, &shot.texture);
    }
    // Bound on unit 0, which gets the screen's texture back below: on the
    // unit left active by a sampler's upload it would replace that surface.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shot.texture);
    if (fresh || shot.width != width || shot.height != height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shot.framebuffer);
    attach_shot_texture(shot.texture);
    const GLenum attachment = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &attachment);
    shot.width = width;
    shot.height = height;
    shot_framebuffer_map[window] = shot;

    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log_warning("Could not complete shader surfshot: framebuffer complete.");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shot.framebuffer);
    check_gl_errors();

    // Laid out as presenting lays the screen out.
    const GlViewport view =
        gl_viewport(window->screen_mode, width, height, target->width, target->height, window->scale_x,
                    window->scale_y);
    glViewport(view.x, view.y, view.width, view.height);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gl->textures.count(0) ? gl->textures[0] : 0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    upload_surface_texture(target);
    if (window->overlay) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, gl->textures.count(1) ? gl->textures[1] : 0);
        upload_surface_texture(window->overlay);
    }
    check_gl_errors();
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

    std::vector<uint8_t> read = rgba_buffer(width, height);
    if (read.empty()) {
        log_warning("srfshot() failed: could not allocate sufficient memory.");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, read.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    check_gl_errors();

    std::vector<uint8_t> rows = rgba_buffer(width, height);
    if (rows.empty()) {
        log_warning("srfshot() failed: could not allocate sufficient memory.");
        return;
    }
    // GL gives the bottom row first.
    const size_t pitch = size_t(width) * 4;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(rows.data() + size_t(y) * pitch, read.data() + size_t(height - 1 - y) * pitch, pitch);
    read = {};
    write_png(path, rows, width, height);
}
