// Screenshots of shader windows: the current draw target rendered through
// the window's shader into an off-screen framebuffer and saved as RGBA PNG.
#pragma once

#include <cstdint>
#include <string>

struct Window;

// Writes the shot of width × height (both above 0) to the path (".png"
// added when missing).
void gl_srfshot(const std::string& path, int32_t width, int32_t height);
// Drops the window's off-screen framebuffer record: a new context makes its
// names meaningless.
void forget_shot_framebuffer(const Window* window);
// Whether the window has an off-screen framebuffer record, and its size.
bool shot_framebuffer_size(const Window* window, int32_t* width, int32_t* height);
