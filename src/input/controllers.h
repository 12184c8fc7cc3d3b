// Controllers: gamepads and plain joysticks opened as SDL reports them, the
// registry of open controllers, their assignment to players (on connection,
// on request and automatically), losing one when it is unplugged, gamepad
// bindings rewritten for plain joysticks, descriptions, rumble, and the
// game's _ctrlr_connect and _ctrlr_disconnect events.
//
// Ids are SDL's joystick instance ids + 1, so never 0; a player's
// controller 0 means none.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

struct Button;

struct Controller {
    SDL_Joystick* joystick = nullptr;  // a gamepad's own joystick for a gamepad
    SDL_GameController* gamepad = nullptr;
    uint8_t is_gamepad = 0;
    uint8_t has_rumble = 0;
    // Set whenever it is assigned; only the input reset clears it.
    // Automatic assignment passes over controllers that have it.
    uint8_t assigned = 0;
};

// Hot-plug, by joystick id.
void controller_added(uint32_t id);
void controller_removed(uint32_t id);
// Every player holding the controller loses it (an idle player's
// controller may take its place).
void controller_lost(uint32_t id);

// Id 0 clears the player's controller. The records, when given, spare the
// lookups; an id that is not open changes nothing.
void assign_controller(int32_t player_id, struct Player* player, uint32_t id, Controller* controller);
void auto_assign_controller(int32_t player_id);
uint32_t get_player_controller(int32_t player_id);
void set_player_controller(uint32_t id, int32_t player_id);
// Rewrites the button's gamepad ids so a plain joystick reads them.
void adapt_joystick_bindings(Button& button, const Controller& controller);

// "<SDL's name> (<id>)", or the id alone when SDL has no name for it.
std::string controller_description(uint32_t id);
std::string controller_name(uint32_t id);
std::string controller_type(uint32_t id);
bool controller_has_rumble(uint32_t id);
size_t controller_count();
std::vector<uint32_t> list_controllers();
Controller* find_controller(uint32_t id);
void rumble_controller(int32_t player_id, float low, float high, float seconds);

// The input reset: every controller counts as free for automatic assignment.
void clear_assigned_flags();
// Input shutdown: every open controller removed.
void remove_all_controllers();
