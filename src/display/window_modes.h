// Changing an existing window's placement and scaling: the window mode, the
// screen mode with its scale, the effective scale the screen is shown at, a
// new screen size that keeps the old pixels, and rebuilding the SDL window
// when a flag must change that SDL can't change in place.
#pragma once

#include <cstdint>
#include <string>

struct Window;

// "resize", "fullscreen", "borderless" or "fixed", on the current window.
void set_window_mode(const std::string& wmode);
// "stretch", "intscale", "scale", "fixed" or "resize", on the current
// window; the scale changes only when both values are above 0.
void set_screen_mode(const std::string& smode, double scale_x, double scale_y);
// The scale the screen is shown at, for the window given or else the
// current one; each out value is written only when asked for.
void get_window_scale(double* scale_x, double* scale_y, const Window* window = nullptr);
// Gives the current window a screen of that size with the old pixels in its
// top-left corner. Sizes below 1 become 1.
void resize_screen(int32_t width, int32_t height);
// Rebuilds the current window's SDL window (and renderer) with the SDL
// window flag added, or removed when remove is set.
void recreate_window(uint32_t flag, bool remove);
