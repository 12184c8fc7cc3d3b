// The game's own uniforms and sampler surfaces, sent to the current window's
// program through the shared name slots of its gl record.
#include "display/shader_uniforms.h"

#include <GL/glew.h>

#include "display/shader_window.h"
#include "display/windows.h"
#include "graphics/surfaces.h"

namespace {

// The slot of a plain uniform, -1 (send nothing) when it has none.
int32_t uniform_slot(const std::string& name) { return current_shader_slot(name, false); }

}  // namespace

// Besides finding the slot, this makes the window's GL context current, and the callers rely on
// that: the glUniform and texture calls they make next act on whichever context is current. The
// result is a uniform location or a texture unit depending on the sampler flag, so the two must
// not be mixed up.
int32_t current_shader_slot(const std::string& name, bool sampler) {
    Window* window = current_window();
    if (!window || !window->gl) return -1;
    make_gl_current(window);
    return lookup_shader_slot(window->gl, name, sampler);
}

// The pattern of all the setters: resolve the name, then send only for a slot of 0 or above. 0 is
// a valid location, so the test can't be a plain truth check.
void set_uniform_1f(const std::string& name, float x) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform1f(slot, x);
}
void set_uniform_2f(const std::string& name, float x, float y) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform2f(slot, x, y);
}
void set_uniform_3f(const std::string& name, float x, float y, float z) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform3f(slot, x, y, z);
}
void set_uniform_4f(const std::string& name, float x, float y, float z, float w) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform4f(slot, x, y, z, w);
}
// The integer forms are separate because OpenGL rejects a float call on an int uniform, and the
// reverse.
void set_uniform_1i(const std::string& name, int32_t x) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform1i(slot, x);
}
void set_uniform_2i(const std::string& name, int32_t x, int32_t y) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform2i(slot, x, y);
}
void set_uniform_3i(const std::string& name, int32_t x, int32_t y, int32_t z) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform3i(slot, x, y, z);
}
void set_uniform_4i(const std::string& name, int32_t x, int32_t y, int32_t z, int32_t w) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform4i(slot, x, y, z, w);
}

// GL takes the count before the pointer, the other way round from these parameters.
void set_uniform_1fv(const std::string& name, const float* values, int32_t count) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform1fv(slot, count, values);
}
// The count is in vectors, not floats: an array of 6 floats is sent with count 3.
void set_uniform_2fv(const std::string& name, const float* values, int32_t count) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform2fv(slot, count, values);
}
void set_uniform_3fv(const std::string& name, const float* values, int32_t count) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform3fv(slot, count, values);
}
void set_uniform_4fv(const std::string& name, const float* values, int32_t count) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform4fv(slot, count, values);
}
void set_uniform_1iv(const std::string& name, const int32_t* values, int32_t count) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform1iv(slot, count, values);
}
void set_uniform_2iv(const std::string& name, const int32_t* values, int32_t count) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform2iv(slot, count, values);
}
void set_uniform_3iv(const std::string& name, const int32_t* values, int32_t count) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform3iv(slot, count, values);
}
// A count of 3 reads 12 integers from the array, which has to hold them all.
void set_uniform_4iv(const std::string& name, const int32_t* values, int32_t count) {
    if (const int32_t slot = uniform_slot(name); slot >= 0) glUniform4iv(slot, count, values);
}

void bind_surface_sampler(const std::string& sampler, const std::string& surface) {
    // Resolved before the surface is looked up, so an unknown surface name still leaves the
    // sampler set up.
    const int32_t unit = current_shader_slot(sampler, true);
    if (unit < 0) return;
    const Surface* source = find_surface(surface);
    if (!source) return;
    // No null check is needed: a unit of 0 or above is only returned when there is a current
    // window with a gl record.
    GlWindow* gl = current_window()->gl;
    // The unit has to be selected before the bind, which affects the active unit only. It stays
    // selected on return, so later texture code must choose its own unit first, as gl_srfshot
    // does.
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    // A unit first handed out as a plain uniform's location has no texture
    // yet: it is entered with the default texture, which takes the upload.
    glBindTexture(GL_TEXTURE_2D, gl->textures[unit]);
    upload_surface_texture(source);
}
