// The game's own uniforms and sampler surfaces for the current window's
// shader. Every call does nothing without a current window or when that
// window has no shader.
#pragma once

#include <cstdint>
#include <string>

// The name's slot in the current window's shader (a uniform location, or a
// sampler's texture unit), resolved on first use; -1 without a shader.
int32_t current_shader_slot(const std::string& name, bool sampler);

void set_uniform_1f(const std::string& name, float x);
void set_uniform_2f(const std::string& name, float x, float y);
void set_uniform_3f(const std::string& name, float x, float y, float z);
void set_uniform_4f(const std::string& name, float x, float y, float z, float w);
void set_uniform_1i(const std::string& name, int32_t x);
void set_uniform_2i(const std::string& name, int32_t x, int32_t y);
void set_uniform_3i(const std::string& name, int32_t x, int32_t y, int32_t z);
void set_uniform_4i(const std::string& name, int32_t x, int32_t y, int32_t z, int32_t w);

// count is the number of vectors (the array holds count × components values).
void set_uniform_1fv(const std::string& name, const float* values, int32_t count);
void set_uniform_2fv(const std::string& name, const float* values, int32_t count);
void set_uniform_3fv(const std::string& name, const float* values, int32_t count);
void set_uniform_4fv(const std::string& name, const float* values, int32_t count);
void set_uniform_1iv(const std::string& name, const int32_t* values, int32_t count);
void set_uniform_2iv(const std::string& name, const int32_t* values, int32_t count);
void set_uniform_3iv(const std::string& name, const int32_t* values, int32_t count);
void set_uniform_4iv(const std::string& name, const int32_t* values, int32_t count);

// Uploads a registered surface into the sampler's texture; a surface name
// that isn't registered does nothing (the sampler is set up all the same).
void bind_surface_sampler(const std::string& sampler, const std::string& surface);
