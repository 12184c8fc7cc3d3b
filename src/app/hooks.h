// Connects the core and the Lua host to the layers above them.
//
// The core (log, memory chunks) and the Lua host know nothing of the
// subsystems; where they must reach upward (stopping the game on an error,
// the error dialog's parent window, a deleted chunk's references, the table
// of globals, the reset before a run) they call hooks that this installs.
#pragma once

// Called once, first thing in the program (and by test programs that use
// the engine without its entry point).
void install_engine_hooks();
