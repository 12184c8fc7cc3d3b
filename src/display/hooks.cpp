/*
 * Holds the installed callbacks for the display; installing replaces the earlier ones whole, and
 * callers check for null before calling.
 */
#include "display/hooks.h"

namespace {
WindowListeners listeners;
SplashFramePump pump = nullptr;
}  // namespace

void set_window_listeners(const WindowListeners& installed) { listeners = installed; }

const WindowListeners& window_listeners() { return listeners; }

void set_splash_frame_pump(SplashFramePump installed) { pump = installed; }

SplashFramePump splash_frame_pump() { return pump; }
