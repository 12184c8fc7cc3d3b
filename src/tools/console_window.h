// The console's window "zelto_console": opening it (logo, banner, notice,
// separator), closing, raising, and its geometry, which the engine dat
// "memory" keeps as decimal texts under "x", "y", "w", "h" and "scale" so
// that the console opens where it was last left.
//
// No operation of the runtime opens the console; the shutdown sequence,
// stop_program and the display's window events call in here and find it
// closed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct Window;

inline constexpr const char* console_window_name = "zelto_console";
inline constexpr const char* console_chunk_name = "__zelto_console";
inline constexpr const char* console_memory_dat = "memory";

void open_console();
// Writes "Good bye! :)", deletes the window and its chunk and requests quit.
void close_console();
// Raises the console window (a stopped game shows its console).
void focus_console();
// The display calls these when a window's pixel size changed or it moved.
// For the open console's window they store the values in the dat "memory"
// (saving it after the second) and return true: the window's own handling
// (the game's _window_resize) is skipped. Otherwise false.
bool remember_console_size(const Window* window, int32_t w, int32_t h);
bool remember_console_position(const Window* window, int32_t x, int32_t y);
// Console pixels become n window pixels each; false while closed or for n < 1.
bool set_console_scale(int32_t n);
bool console_has_focus();
void console_close_handler(const std::string& name);

// Whether the console window has keyboard focus. SDL's window flag unless
// a test puts its own query in place: SDL's headless drivers never give a
// window focus.
using ConsoleFocusQuery = bool (*)(const Window* window);
void set_console_focus_query(ConsoleFocusQuery query);

// A rectangle in screen pixels.
struct ConsoleRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool operator==(const ConsoleRect&) const = default;
};
// What the dat "memory" holds: the rectangle only when all four texts are
// decimal integers, the scale when it is one of at least 1 (else 2).
struct RememberedConsole {
    std::optional<ConsoleRect> rect;
    int32_t scale = 2;
};
RememberedConsole parse_remembered_console(const std::string& x, const std::string& y, const std::string& w,
                                          const std::string& h, const std::string& scale);
// The window's rectangle at scale s on a display whose usable area is
// `usable`: without a remembered rectangle the right-hand strip 256·s wide
// (at most the area's width) and the area's full height; with one, that
// rectangle at least 128·s × 64·s, at most what fits right of and below
// its corner, moved inside the area.
ConsoleRect place_console_window(const std::optional<ConsoleRect>& remembered, int32_t s, const ConsoleRect& usable);
