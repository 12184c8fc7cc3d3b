// Text input: the UTF-8 text SDL composes from key presses (layouts, dead
// keys, input methods), polled by the game per window (catch_text) or
// handed to a callback (the txtinp global's). Records are keyed by the SDL
// window id; key 0 serves while there is no window and moves to the first
// window created.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
struct Window;

using TextCallback = void (*)(const std::string& text);

// The text typed into the current window since the last input update. The
// first call starts text input there; when the game stops asking, the next
// update ends it. Persistent text keeps growing until a call without it.
std::string catch_text(bool persistent);
// Null stops text input on the current window and drops its callback.
void set_text_input_callback(TextCallback callback);

// The input update's parts: the housekeeping before the event pump, and one
// text event (the window's callback first, then its record).
void update_text_catches();
void deliver_text_input(uint32_t window_id, const std::string& text);

// Input start-up, reset and the window hooks.
void clear_text_input(bool callbacks_too);
void move_windowless_text_catch(Window* window);
void forget_window_text_input(Window* window);
// The window's SDL window was rebuilt: its record and callback move from
// the old id (move_window_input carries SDL text input over).
void move_window_text_input(uint32_t old_id, Window* window);
