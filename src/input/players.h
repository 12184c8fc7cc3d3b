// Players and their named virtual buttons: the player registry, buttons
// defined from id texts and controls texts, the texts that describe a
// player's bindings, the lookup that defines a button on the fly when its
// name is an input id, the button queries and settings; and the per-window
// mouse records that buttons bound to the mouse read.
//
// Players are created on first use by every operation that names one
// (except the all-inputs and using-controller accessors). Player -999 is the
// text console's. Button and player records stay where they are until
// erased, so pointers to them hold across other insertions.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "input/input_ids.h"

struct Window;

struct Button {
    uint8_t down = 0;
    uint8_t was_down = 0;
    double value = 0;     // 0 when nothing is pressed, 1 for digital inputs, the reading of an axis
    uint8_t sources = 0;  // 1: a keyboard or mouse input made it down this frame; 2: a controller input did
    std::vector<InputId> ids;  // keyboard and mouse ids first, then controller ids
    uint32_t kb_mouse_count = 0;
    double deadzone = 0;    // an axis makes the button down only strictly above it
    double press_time = 0;  // frame start of the frame it last went down
    uint8_t cleared = 0;    // reads up until its inputs are released
};

struct Player {
    std::unordered_map<std::string, Button> buttons;
    uint32_t controller = 0;  // joystick id of the assigned controller; 0: none
    uint8_t all_inputs = 0;   // evaluated even while its window lacks keyboard focus
    Window* window = nullptr;
    uint8_t using_controller = 0;  // its last presses all came from a controller
};

// The mouse as one window sees it, filled every frame by the input update.
struct MouseState {
    uint32_t buttons = 0;  // SDL button mask, bit n - 1 for button n
    float x = 0, y = 0;    // screen pixels, not clamped
    float previous_x = 0, previous_y = 0;
    float wheel_x = 0, wheel_y = 0;  // the frame's sums
    float dx = 0, dy = 0;            // the frame's motion, screen pixels
    uint8_t locked = 0;              // relative mouse mode
    uint8_t confined = 0;            // kept inside the window (lock mode 1)
    uint8_t track_unfocused = 0;
    Window* window = nullptr;  // null for the record of no window (key 0)
};

// --- registries ----------------------------------------------------------

std::unordered_map<int32_t, Player>& player_map();
// The player, created with default fields when missing.
Player& get_player(int32_t id);
// Null when there is no such player.
Player* find_player(int32_t id);

// Keyed by the SDL window id; 0 is the record used while there is no window.
std::unordered_map<uint32_t, MouseState>& mouse_state_map();
// The record of the window (key 0 for none), created when missing.
MouseState& mouse_state_for_window(Window* window);
uint32_t window_key(const Window* window);

double default_deadzone();

// --- definitions and texts ----------------------------------------------

// Removes tabs, carriage returns and spaces; with lower, ASCII letters
// become lower case.
void normalize_input_text(std::string& text, bool lower);
void define_button(const std::string& name, int32_t player, const std::string& ids_text);
// Lines of name>id,id,... separated by line feeds.
void define_controls(const std::string& text, int32_t player);
// "name>id,id" or "" when the button is missing or has no ids.
std::string button_binding_text(const std::string& name, int32_t player);
std::string controls_text(int32_t player);

// --- lookup, queries and settings ---------------------------------------

// Null after the error when the name is neither a button nor an input id.
Button* find_button(const std::string& name, int32_t player);

bool button_down(const std::string& name, int32_t player);
bool button_pressed(const std::string& name, int32_t player, double delay, double rate);
bool button_released(const std::string& name, int32_t player);
double button_value(const std::string& name, int32_t player);
// Whether an auto-repeat of a button held since press_time falls due in the
// frame that started at frame_start and follows a frame of length dt.
bool repeat_due(double frame_start, double press_time, double delay, double rate, double dt);

void clear_button(const std::string& name, int32_t player);
void clear_all_buttons();
void set_button_deadzone(const std::string& name, int32_t player, double deadzone);
void set_default_deadzone(double deadzone);
bool get_all_inputs(int32_t player);
void set_all_inputs(int32_t player, bool flag);
// The controller id, -1 while the player's last presses were not all from
// a controller; 0 after the error for a missing player.
int32_t get_using_controller(int32_t player);
