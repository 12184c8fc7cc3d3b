// The "MADE WITH" animation the first window of the process shows before
// newwin returns.
#pragma once

// Runs the whole splash in the current window (the one just registered),
// with its own loop of presenting, frame limiting and input.
void play_boot_splash();
