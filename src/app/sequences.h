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

// abort's road out: the shutdown sequence, then exit status 1. Called again
// while shutdown already runs (abort inside _shutdown), it does not start a
// second shutdown.
[[noreturn]] void engine_abort();
