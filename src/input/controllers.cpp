// Opening, assigning, losing and describing controllers; rumble.
#include "input/controllers.h"

#include <map>

#include "core/log.h"
#include "input/players.h"
#include "lua/host.h"
#include "platform/sdl_input.h"

namespace {

// Ordered by id, so every walk over the open controllers has one order.
std::map<uint32_t, Controller> controllers;

void close_controller(Controller& controller) {
    if (controller.gamepad) {
        SDL_GameControllerClose(controller.gamepad);
        // A joystick opened beside a gamepad that gave none is closed too.
        if (controller.joystick && controller.joystick != SDL_GameControllerGetJoystick(controller.gamepad))
            SDL_JoystickClose(controller.joystick);
    } else if (controller.joystick) {
        SDL_JoystickClose(controller.joystick);
    }
    // With both pointers null, a second call on the same record closes nothing.
    controller.gamepad = nullptr;
    controller.joystick = nullptr;
}

// Hat direction bits of the four d-pad buttons (up, down, left, right).
int32_t dpad_hat_mask(int32_t button) {
    // 0 means not a d-pad button; adapt_joystick_bindings turns it into no_input.
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return SDL_HAT_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return SDL_HAT_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return SDL_HAT_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return SDL_HAT_RIGHT;
    default: return 0;
    }
}

// The low half that names nothing on a joystick: such an id never fires.
constexpr int32_t no_input = 0xFFFF;

// SDL2 keeps a table as long as the largest player index it was told, so
// a game's huge player id must not reach it: such players have no index.
int sdl_player_index(int32_t player_id) { return player_id >= 0 && player_id < 256 ? player_id : -1; }

// The high half keeps the gamepad input, so the id still works on a gamepad and can be adapted
// afresh for another joystick. low is not masked and must fit in 16 bits: 0x00030000 with low 5
// gives 0x00030005.
int32_t with_low_half(int32_t code, int32_t low) { return int32_t((uint32_t(code) & 0xFFFF0000u) | uint32_t(low)); }

}  // namespace

// The pointer leads into the map and stays valid until this id is erased; adding or removing other
// controllers does not move it.
Controller* find_controller(uint32_t id) {
    if (id == 0) return nullptr;
    const auto found = controllers.find(id);
    return found == controllers.end() ? nullptr : &found->second;
}

// Opens the device, stores the record, gives it to a player and only then tells the game, so the
// Lua handler finds the controller registered and assigned. A device that cannot be opened leaves
// the registry, the players and the game untouched.
void controller_added(uint32_t id) {
    const int device = joystick_device_index(id);
    Controller record;
    if (device >= 0 && SDL_IsGameController(device)) {
        record.gamepad = SDL_GameControllerOpen(device);
        if (!record.gamepad) {
            log_warning("Couldn't open gamepad " + std::to_string(id) + ": " + SDL_GetError());
        } else {
            record.is_gamepad = 1;
            record.joystick = SDL_GameControllerGetJoystick(record.gamepad);
        }
    }
    // Reached by plain joysticks and also by a gamepad whose opening failed: is_gamepad is still 0
    // then, so the device goes on as a plain joystick.
    if (!record.joystick) {
        record.joystick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
        if (!record.joystick) {
            log_warning("Couldn't open joystick " + std::to_string(id) + ": " + SDL_GetError());
            if (record.gamepad) SDL_GameControllerClose(record.gamepad);
            return;
        }
    }
    record.has_rumble = SDL_JoystickHasRumble(record.joystick) ? 1 : 0;
    // An id that is already registered has its old handles closed first, as overwriting the record
    // would lose them.
    if (Controller* old = find_controller(id)) close_controller(*old);
    controllers[id] = record;
    // The lowest player id from 0 up that has no controller gets the new one.
    int32_t player_id = 0;
    while (get_player(player_id).controller != 0) ++player_id;
    // The pointer must be to the stored copy: assignment sets its assigned flag, which would be
    // lost on the local record.
    assign_controller(player_id, &get_player(player_id), id, &controllers[id]);
    log_info("Game controller " + controller_description(id) + " was opened and assigned to player " +
             std::to_string(player_id) + ".");
    std::vector<std::string> arguments{std::to_string(id)};
    if (record.is_gamepad) arguments.push_back(controller_type(id));
    call_lua_event("_ctrlr_connect", arguments);
}

// The order matters: players let go while the record still exists, the description is taken before
// the joystick closes, and the event comes last, when the id is no longer listed. An id that is
// not open raises no event.
void controller_removed(uint32_t id) {
    Controller* controller = find_controller(id);
    if (!controller) return;
    controller_lost(id);
    const std::string description = controller_description(id);
    close_controller(*controller);
    controllers.erase(id);
    log_info("Controller " + description + " was closed.");
    call_lua_event("_ctrlr_disconnect", {std::to_string(id)});
}

// A player without buttons counts as idle, and the first one holding another controller gives it
// up. Say player 0 has buttons and controller 3, player 1 has no buttons and controller 4: losing
// 3 removes player 1 and hands 4 to player 0.
void controller_lost(uint32_t id) {
    std::vector<int32_t> holders;
    uint32_t replacement = 0;
    for (int32_t player_id = 0;; ++player_id) {
        const Player* player = find_player(player_id);
        if (!player) break;
        if (player->controller == id) {
            holders.push_back(player_id);
        } else if (player->controller != 0 && replacement == 0 && player->buttons.empty()) {
            replacement = player->controller;
        }
    }
    if (replacement != 0) {
        // Holders are cleared before the nested call, which could otherwise pick the lost id from
        // a holder without buttons as its own replacement. Each nesting leaves fewer players with
        // a controller, so it ends.
        for (int32_t holder : holders) get_player(holder).controller = 0;
        controller_lost(replacement);
        for (int32_t holder : holders) assign_controller(holder, nullptr, replacement, nullptr);
        return;
    }
    // With no replacement, a player without buttons is dropped altogether. One with buttons stays
    // with controller 0, keeping the bindings and being open to the next controller that connects.
    for (int32_t holder : holders) {
        Player* player = find_player(holder);
        if (!player) continue;
        if (player->buttons.empty()) {
            player_map().erase(holder);
        } else {
            player->controller = 0;
            log_warning("Player " + std::to_string(holder) + " lost their controller.");
        }
    }
}

// Other players holding the same id are left alone, so one controller can serve several players.
// Clearing with id 0 does not reset the old controller's assigned flag, so automatic assignment
// goes on passing it over.
void assign_controller(int32_t player_id, Player* player, uint32_t id, Controller* controller) {
    if (!player) player = &get_player(player_id);
    const std::string description = controller_description(id);
    if (id == 0) {
        player->controller = 0;
        log_info("Removed controller " + description + " from player " + std::to_string(player_id) + ".");
        return;
    }
    if (!controller) controller = find_controller(id);
    // Returns before the player is touched, so an id that is not open leaves the present
    // controller in place.
    if (!controller) return;
    player->controller = id;
    SDL_JoystickSetPlayerIndex(controller->joystick, sdl_player_index(player_id));
    controller->assigned = 1;
    // Only plain joysticks need this: on a gamepad, mapped ids are read from their high half.
    if (!controller->is_gamepad) {
        log_info("Making up bindings for player " + std::to_string(player_id) + " with joystick " + description);
        for (auto& [name, button] : player->buttons) adapt_joystick_bindings(button, *controller);
    }
    log_info("Assigned controller " + description + " to player " + std::to_string(player_id) + ".");
}

// A free gamepad wins over a free joystick even when its id is higher: joystick 1 and gamepad 2
// give 2. Within a kind the lowest id wins. 0 can stand for nothing found because no controller
// has that id.
void auto_assign_controller(int32_t player_id) {
    uint32_t gamepad = 0, joystick = 0;
    for (const auto& [id, controller] : controllers) {
        if (controller.assigned) continue;
        if (controller.is_gamepad && !gamepad) gamepad = id;
        if (!controller.is_gamepad && !joystick) joystick = id;
    }
    const uint32_t chosen = gamepad ? gamepad : joystick;
    if (!chosen) {
        log_info("No available controller for player " + std::to_string(player_id));
        return;
    }
    assign_controller(player_id, nullptr, chosen, nullptr);
    log_info(std::string(gamepad ? "Auto-assigned controller " : "Auto-assigned joystick ") +
             controller_description(chosen) + " to player " + std::to_string(player_id) + ".");
}

uint32_t get_player_controller(int32_t player_id) { return get_player(player_id).controller; }

// Unlike assign_controller, an id that is not open clears the player's controller here.
void set_player_controller(uint32_t id, int32_t player_id) {
    if (Controller* controller = find_controller(id)) {
        assign_controller(player_id, nullptr, id, controller);
    } else {
        get_player(player_id).controller = 0;
    }
}

// Gamepad axes become the joystick axis of the same number (a stick's
// usual place); gamepad buttons the joystick button of the same number;
// the d-pad hat 0. Whatever the joystick lacks never fires.
void adapt_joystick_bindings(Button& button, const Controller& controller) {
    if (!controller.joystick) return;
    const int axes = SDL_JoystickNumAxes(controller.joystick);
    const int buttons = SDL_JoystickNumButtons(controller.joystick);
    const int hats = SDL_JoystickNumHats(controller.joystick);
    for (InputId& id : button.ids) {
        // Ids without the flag already use the joystick's numbering.
        if (!(id.code & mapped_flag)) continue;
        const int32_t high = id.code >> 16;
        const int32_t value = high & 0xFF;
        switch (id.kind) {
        case InputKind::pad_axis:
            // The whole high half is copied, not just the axis number, because read_axis looks for
            // the direction bit in the low half on a plain joystick.
            id.code = with_low_half(id.code, value < axes ? (high & 0xFFFF) : no_input);
            break;
        case InputKind::pad_button:
            id.code = with_low_half(id.code, value < buttons ? value : no_input);
            break;
        case InputKind::pad_hat: {
            const int32_t mask = dpad_hat_mask(value);
            // A bare mask is a complete code for hat 0, as the hat number sits above the low four
            // bits: d-pad right becomes 2, read as hat 0, direction 2.
            id.code = with_low_half(id.code, hats > 0 && mask ? mask : no_input);
            break;
        }
        default: break;
        }
    }
}

std::string controller_description(uint32_t id) {
    const std::string name = id ? joystick_name_for_id(id) : "";
    if (name.empty()) return std::to_string(id);
    return name + " (" + std::to_string(id) + ")";
}

std::string controller_name(uint32_t id) {
    const Controller* controller = find_controller(id);
    if (!controller) return "not connected";
    const char* name = SDL_JoystickName(controller->joystick);
    return name && *name ? name : "unnamed controller";
}

// The vendor is tested before SDL's type, so these devices get their own names whatever type is
// reported. Types not listed give "unknown".
std::string controller_type(uint32_t id) {
    if (!find_controller(id)) return "not connected";
    if (joystick_vendor_for_id(id) == 0x28DE)
        return joystick_product_for_id(id) == 0x1205 ? "SteamDeck" : "SteamController";
    switch (gamepad_type_for_id(id)) {
    case GamepadType::standard:
    case GamepadType::xbox360: return "Xbox360";
    case GamepadType::xboxone: return "XboxOne";
    case GamepadType::ps3: return "PS3";
    case GamepadType::ps4: return "PS4";
    case GamepadType::ps5: return "PS5";
    case GamepadType::switch_pro: return "SwitchPro";
    case GamepadType::joycon_left: return "SwitchLeft";
    case GamepadType::joycon_right: return "SwitchRight";
    case GamepadType::joycon_pair: return "SwitchPair";
    default: return "unknown";
    }
}

bool controller_has_rumble(uint32_t id) {
    const Controller* controller = find_controller(id);
    return controller && controller->has_rumble;
}

size_t controller_count() { return controllers.size(); }

std::vector<uint32_t> list_controllers() {
    std::vector<uint32_t> ids;
    for (const auto& [id, controller] : controllers) ids.push_back(id);
    return ids;
}

namespace {

// The negated test also catches NaN, whose conversion to an integer is undefined. Fractions are
// cut off: 0.5 gives 32767.
uint16_t rumble_strength(float strength) {
    if (!(strength > 0)) return 0;
    if (strength > 1) return 65535;
    return uint16_t(strength * 65535.0f);
}

}  // namespace

void rumble_controller(int32_t player_id, float low, float high, float seconds) {
    const uint32_t id = get_player(player_id).controller;
    const Controller* controller = find_controller(id);
    if (!controller || !controller->is_gamepad || !controller->has_rumble) return;
    const double milliseconds = double(seconds) * 1000.0;
    // Converting a double outside the 32-bit range is undefined, so a negative, NaN or too long
    // time becomes 0. 0.25 seconds gives 250.
    const uint32_t duration = milliseconds >= 0 && milliseconds < 4294967296.0 ? uint32_t(milliseconds) : 0;
    SDL_GameControllerRumble(controller->gamepad, rumble_strength(low), rumble_strength(high), duration);
}

// Only the flags change; players keep the controllers they hold.
void clear_assigned_flags() {
    for (auto& [id, controller] : controllers) controller.assigned = 0;
}

// Each removal erases its entry, so the loop takes the first one anew instead of keeping an
// iterator. The disconnect event is raised for each controller.
void remove_all_controllers() {
    while (!controllers.empty()) controller_removed(controllers.begin()->first);
}
