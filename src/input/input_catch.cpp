// Catching held inputs as id texts.
#include "input/input_catch.h"

#include <SDL.h>

#include <map>

#include "input/input_names.h"
#include "input/mouse.h"

namespace {

// Remembers, for each device a game is asking about, the text of one input held at the last
// update. catch_input makes or renews a record and returns the text already stored there;
// update_input_catches then reads the devices, refills the records renewed since its previous run
// and erases the others. The two share input_catches and last_catch_controller, so a new record
// has nothing to report until an update has passed.
struct InputCatch {
    std::string caught;
    uint8_t active = 0;
};

std::map<int32_t, InputCatch> input_catches;
int32_t last_catch_controller = 0;

constexpr double held_axis = 0.7;

// "lstickleft" is written c:lstick:left, the triggers as they are.
std::string pad_axis_text(const std::string& name) {
    // The length test comes first so that substr cannot start past the end of a short name and a
    // direction is left after the sixth letter: lstickleft splits into lstick and left.
    if (name.size() > 6 && name.substr(1, 5) == "stick") return "c:" + name.substr(0, 6) + ":" + name.substr(6);
    return "c:" + name;
}

std::string catch_joystick(const Controller& controller) {
    SDL_Joystick* joystick = controller.joystick;
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(joystick, b)) return "c:" + std::to_string(b);
    const int axes = SDL_JoystickNumAxes(joystick);
    for (int a = 0; a < axes; ++a) {
        if (read_axis(controller, a) > held_axis) return "c:" + std::to_string(a) + "+";
        if (read_axis(controller, a | negative_axis_bit) > held_axis) return "c:" + std::to_string(a) + "-";
    }
    const int hats = SDL_JoystickNumHats(joystick);
    // A centred hat reads 0 and is passed over. Hat 1 pushed up gives (1 << 4) | 1, so c:hat:17; a
    // diagonal keeps both direction bits in the one number.
    for (int h = 0; h < hats; ++h)
        if (const uint8_t value = SDL_JoystickGetHat(joystick, h)) return "c:hat:" + std::to_string((h << 4) | value);
    return "";
}

// Buttons win over axes, and the table's row order decides between several held at once.
std::string catch_gamepad(const Controller& controller) {
    for (const auto& [name, value] : pad_button_names().rows)
        if (SDL_GameControllerGetButton(controller.gamepad, SDL_GameControllerButton(value))) return "c:" + name;
    for (const auto& [name, value] : pad_axis_names().rows)
        // Without the mapped flag: these readings keep calibration records of their own.
        if (read_axis(controller, value << 16) > held_axis) return pad_axis_text(name);
    return "";
}

}  // namespace

std::string catch_keyboard_mouse_input(const KeyboardState& keyboard) {
    for (int scancode = 0; scancode < keyboard.length; ++scancode) {
        if (!keyboard.keys[scancode]) continue;
        // Goes through the current keyboard layout, so the text names the key's symbol and not its
        // place. A key without a name does not end the search.
        const std::string name = code_name(key_code_names(), SDL_GetKeyFromScancode(SDL_Scancode(scancode)));
        if (!name.empty()) return "k:" + name;
    }
    const MouseState& mouse = current_mouse_state();
    static const char* const button_texts[] = {"m:lb", "m:mb", "m:rb", "m:xb1", "m:xb2"};
    for (int bit = 0; bit < 5; ++bit)
        if (mouse.buttons & (1u << bit)) return button_texts[bit];
    if (mouse.wheel_x > 0) return "m:scroll:right";
    if (mouse.wheel_x < 0) return "m:scroll:left";
    if (mouse.wheel_y > 0) return "m:scroll:up";
    if (mouse.wheel_y < 0) return "m:scroll:down";
    return "";
}

std::string catch_controller_input(uint32_t id) {
    const Controller* controller = find_controller(id);
    if (!controller) return "";
    return controller->is_gamepad ? catch_gamepad(*controller) : catch_joystick(*controller);
}

std::string catch_input(int32_t& device) {
    // All negative numbers share the one record under -1.
    if (device < 0) device = -1;
    if (const auto found = input_catches.find(device); found != input_catches.end()) {
        found->second.active = 1;
        if (device == 0) device = last_catch_controller;
        return found->second.caught;
    }
    // Starts active, or the next update would erase it before filling it.
    input_catches[device] = InputCatch{"", 1};
    if (device == 0) last_catch_controller = 0;
    return "";
}

void update_input_catches(const KeyboardState& keyboard) {
    for (auto it = input_catches.begin(); it != input_catches.end();) {
        InputCatch& record = it->second;
        if (!record.active) {
            // erase already gives the following record, so the increment below must be skipped.
            it = input_catches.erase(it);
            continue;
        }
        if (it->first == 0) {
            record.caught = catch_keyboard_mouse_input(keyboard);
            if (!record.caught.empty()) {
                last_catch_controller = 0;
            } else {
                for (uint32_t id : list_controllers()) {
                    record.caught = catch_controller_input(id);
                    if (record.caught.empty()) continue;
                    last_catch_controller = int32_t(id);
                    break;
                }
            }
        } else if (it->first == -1) {
            record.caught = catch_keyboard_mouse_input(keyboard);
        } else {
            record.caught = catch_controller_input(uint32_t(it->first));
        }
        // The game has to ask again before the next update, or the record goes.
        record.active = 0;
        ++it;
    }
}

void clear_input_catches() { input_catches.clear(); }
