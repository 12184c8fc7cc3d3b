// The process: start-up, frame, reset and shutdown sequences.
//
// This is the one place that knows the order in which the subsystems start,
// run a frame, reset between runs of a game and shut down; every other module
// is passive and is called from here.
#pragma once

// Runs the whole program: start-up, frames until quit, shutdown. Returns the
// process exit status: 1 when the game ended crashed (stopped by an error
// and not resumed, or kept from starting by one) or no project was loaded,
// else 0.
int app_main(int argc, char** argv);

void engine_init(int argc, char** argv);
void engine_frame();
void engine_reset();
void engine_shutdown();
void request_reset();

// Graphics with what starts, resets and ends around it: windows are deleted
// and fonts started, reset or closed around the surfaces, in that order.
// Starting again once started does nothing.
void start_graphics();
// Deletes the non-persistent windows and the surfaces that were draw
// targets, and resets the current draw state; with all set, every surface
// and font goes.
void reset_graphics(bool all);
void shutdown_graphics();

// A running game was just stopped: the console comes forward and says so,
// and every sound channel stops.
void engine_game_stopped();

// abort's road out: the shutdown sequence, then exit status 1. Called again
// while shutdown already runs (abort inside _shutdown), it does not start a
// second shutdown.
[[noreturn]] void engine_abort();
