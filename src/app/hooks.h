// Connects every floor to the floors above it.
//
// A floor knows only itself and the floors below; where its work must reach
// upward (stopping the game on an error, the console, a window's screen, a
// resource's loader, input's records of a window, a prompt's labels) it
// calls a hook from its own hooks.h, and this installs them all.
#pragma once

// Called once, first thing in the program (and by test programs that use
// the engine without its entry point).
void install_engine_hooks();
