// The text console: a window of its own ("zelto_console") showing a
// scrolling log of lines written by the engine and by scripts, with an
// editable input line below the last one. This file writes lines, scrolls,
// draws the input line and the separator rule; console_keys.h holds the
// keys and the commands, console_window.h the window.
//
// The runtime never opens the console, so there every call finds it closed
// and text meant for it is dropped. The console draws in the console
// surface's pixels through a draw-state slot of its own, in the built-in
// font "console", in the palette's darkest (background) and lightest
// (text) colours, and every drawing call leaves slot 0 current.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Layout in console pixels: a written line or input row is 12 high, every
// character of the input line 6 wide, the input line starts at x = 13.
inline constexpr int32_t console_line_height = 12;
inline constexpr int32_t console_char_width = 6;
inline constexpr int32_t console_input_x = 13;

// Writes the UTF-8 text below the last written line, wrapped at the
// surface's width - 2, in the palette's lightest colour. Raw text prints
// print symbols as characters. Nothing while the console is closed, and
// nothing for text raised while a line is being written (an error of the
// console's own drawing would come back here).
void console_write(std::string_view text, bool raw);

// Makes room for a 12-pixel line at y on a surface w x h: when it would
// overflow, drops the rows above from the surface (the rows coming in are
// colour 0), moves console_text_y up by as much and returns h - 12;
// otherwise returns y.
int32_t scroll_console(int32_t y, int32_t h, int32_t w);

// One row of the input line: the units [start, end).
struct ConsoleRow {
    size_t start = 0;
    size_t end = 0;
};
// Breaks an input line into rows for a surface w pixels wide, the first
// character at x0: at the last space or tab that fits (which is dropped),
// at a line feed, a carriage return or both together, or before the
// character that overflows. Always at least one row.
std::vector<ConsoleRow> break_console_rows(std::u16string_view line, int32_t x0, int32_t w);

// Draws the line in rows from console_text_y on; cursor -1 for none.
// Returns the y below its last row.
int32_t draw_console_input(const std::u16string& line, int32_t x0, int64_t cursor);
int32_t draw_console_segment(int32_t x0, int32_t y, const std::u16string& line, size_t start, size_t end,
                             int64_t cursor, uint8_t colour, int32_t w, int32_t h);
// A row of the pattern's bytes repeated across the surface, below the last line.
void draw_console_rule(std::string_view pattern);

// The cursor blinks with a period of 0.5 s of game time, lit for the first half.
bool console_cursor_lit();

// The console's slot made current with its font and identity palette maps.
void enter_console_slot();
