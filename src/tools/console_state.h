// The text console's state, one console per process, shared by its three
// files: writing and drawing (console.cpp), keys and commands
// (console_keys.cpp) and the window (console_window.cpp).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

struct Window;

// 1 from the end of a successful open_console until close_console.
extern uint8_t console_open;
// The draw-state slot the console took when it opened; never given back.
extern uint8_t console_state_slot;
extern Window* console_window;
// Row of the console surface where the next written line, and the input
// line, begin.
extern int32_t console_text_y;
// The input line, in UTF-16 units, and the insertion index into it.
extern std::u16string console_input;
extern uint32_t console_cursor;
// Entered lines, oldest first; index = size means past the newest.
extern std::deque<std::u16string> console_history;
extern uint32_t console_history_index;
// Seconds each console key with a hold timer has been held, 0 while up.
extern std::map<std::string, double> console_key_hold;
// The palette's lightest and darkest indices the surface was last drawn in.
extern uint8_t console_last_light;
extern uint8_t console_last_dark;
