// The console's input side: player -999, whose named buttons are the
// console's keys, their hold timers and repeat, the per-frame update (the
// ctrl shortcuts, line editing, history, entering a line, escape), typed
// text, and running an entered line as Lua code or as a command.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t console_player = -999;

// Defines the keys for player -999 and takes the current window's typed
// text; open_console calls it with the console window current.
void bind_console_keys();
// Once a frame after the input update; nothing while the console is closed.
void update_console();
// The console window's text-input callback: UTF-8 inserted at the cursor.
void console_text_input(const std::string& text);
// A line with any of ( ) " ' , ; - + * = # ~ [ ] < > runs as Lua code;
// any other is a command: the global named by its first word, called with
// the words after it as strings.
void run_console_line(const std::u16string& line);

void update_console_key_timers();
// True in the frame the key went down and, once it has been held 0.5 s,
// each time its hold passes a further multiple of 0.05 s.
bool console_key_repeat(const std::string& name);
// The repeat test on a key held `held` seconds after a frame of dt seconds.
bool console_key_repeat_due(double held, double dt);
