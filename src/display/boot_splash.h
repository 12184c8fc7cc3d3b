// The "MADE WITH" animation the first window of the process shows before
// newwin returns.
#pragma once

#include <string>

// Runs the whole splash in the current window (the one just registered),
// with its own loop of presenting, frame limiting and input: sets up the
// logo sheet and the default palette, draws frames until 3.5 seconds of game
// time have passed or quit is requested, then puts the palette back. Game
// time restarts when it starts and when it ends.
void play_boot_splash();
// The frame at t seconds after the splash started, drawn into the current
// target (its middle is the logo's), with the current spritesheet as the
// logo sheet and the default palette's layout of colours.
void draw_boot_splash_frame(double t);
// The logo sheet's surface data string ("h96:" and one digit a pixel).
std::string boot_sheet_source();
