// What input asks of SDL beyond SDL2's own calls: SDL3's joystick ids
// (never 0), names, types and face-button labels by id; relative mouse mode
// and text input per window (SDL2 has them only globally); SDL3's system
// cursors on SDL2's twelve.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

// What a gamepad prints on a face button, in SDL3's numbering.
enum class GamepadButtonLabel : int32_t { unknown, a, b, x, y, cross, circle, square, triangle };

// The kinds of gamepad SDL3 tells apart. `standard` is any gamepad SDL has
// a mapping for but no kind; `unknown` a device that is no gamepad.
enum class GamepadType {
    unknown, standard, xbox360, xboxone, ps3, ps4, ps5, switch_pro, joycon_left, joycon_right, joycon_pair,
};

// Hints that must be set before SDL opens gamepads and makes renderers:
// buttons by position (A/B/X/Y mean south/east/west/north on every pad),
// mouse motion in window pixels.
void set_input_hints();
// After video start-up: SDL2 starts text input by itself there.
void stop_startup_text_input();

// A joystick's id as the game and the log see it: SDL's instance id + 1.
uint32_t joystick_id(SDL_Joystick* joystick);
uint32_t joystick_id_of_device(int device_index);
// -1 when no attached device has that id.
int joystick_device_index(uint32_t id);
// "" when SDL has no name for the id.
std::string joystick_name_for_id(uint32_t id);
uint16_t joystick_vendor_for_id(uint32_t id);
uint16_t joystick_product_for_id(uint32_t id);
GamepadType gamepad_type_for_id(uint32_t id);
// By the pad's kind, since buttons are read by position.
GamepadButtonLabel gamepad_button_label(SDL_GameController* gamepad, int32_t button);

// SDL3's system cursor numbers 0 to 19 on SDL2's cursors (the eight resize
// cursors of one edge or corner fall on SDL2's two-way ones).
SDL_SystemCursor sdl_system_cursor(int32_t cursor);

// Relative mouse mode and text input, per window. SDL2's global state is
// switched on while any window wants it.
void set_window_relative_mouse_mode(SDL_Window* window, bool on);
bool window_relative_mouse_mode(SDL_Window* window);
void start_window_text_input(SDL_Window* window);
void stop_window_text_input(SDL_Window* window);
bool window_text_input_active(SDL_Window* window);
// The window is going away: it wants neither any more.
void forget_window_input(SDL_Window* window);
// A rebuilt window takes over what the old one wanted. The new window may
// have the old one's address, so the old one is forgotten first.
void move_window_input(SDL_Window* from, SDL_Window* to);
