// The quit flag: asked for by whatever ends the program (the window
// manager, the last window closing, a stopped game, an error dialog) and
// read by the frame loop, which ends after the frame in which it was set.
#pragma once

// Sets the quit flag; writes "Quitting required." on every call.
void request_quit();
bool quit_requested();
// Withdraws a quit request: a crashed game that the watch list resumed goes on.
void cancel_quit();
