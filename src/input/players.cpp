// Players, buttons, their definitions and queries, and the mouse records.
#include "input/players.h"

#include <SDL.h>

#include "core/log.h"
#include "core/math.h"
#include "core/time.h"
#include "display/windows.h"
#include "input/controllers.h"

namespace {

// Keeps the players, their buttons and one mouse record per window, and answers questions about
// button state. Definitions arrive as text, are cleaned, split and parsed into ids, and are stored
// under the player and button name. Queries by name go through find_button, which may define a
// button on the spot. The state they read, such as down, was_down and value, lives in Button; here
// it is only read or cleared. An unordered_map keeps references to its elements valid when others
// are added, so a Player or Button reference survives later definitions.
std::unordered_map<int32_t, Player> players;
std::unordered_map<uint32_t, MouseState> mouse_states;
// Copied into each button as it is defined; set_default_deadzone changes it along with the
// existing buttons.
double deadzone_for_new_buttons = 0.5;

bool is_mouse_kind(InputKind kind) { return kind == InputKind::mouse_axis || kind == InputKind::mouse_button; }

// Splits at every separator; the piece after the last one is a piece too.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

}  // namespace

std::unordered_map<int32_t, Player>& player_map() { return players; }

// Creates the player on first use. Use find_player where asking must not add one.
Player& get_player(int32_t id) { return players[id]; }

Player* find_player(int32_t id) {
    const auto found = players.find(id);
    return found == players.end() ? nullptr : &found->second;
}

std::unordered_map<uint32_t, MouseState>& mouse_state_map() { return mouse_states; }

// SDL numbers its windows from 1, so 0 is free to stand for no window.
uint32_t window_key(const Window* window) {
    return window && window->sdl_window ? SDL_GetWindowID(window->sdl_window) : 0;
}

MouseState& mouse_state_for_window(Window* window) {
    const auto [at, made] = mouse_states.try_emplace(window_key(window));
    // The window pointer is written only when the record is made; later calls return the record
    // unchanged.
    if (made) at->second.window = window_key(window) ? window : nullptr;
    return at->second;
}

double default_deadzone() { return deadzone_for_new_buttons; }

// Newlines stay, because define_controls splits on them afterwards. Lowercasing covers A to Z
// only.
void normalize_input_text(std::string& text, bool lower) {
    std::erase_if(text, [](char c) { return c == '\t' || c == '\r' || c == ' '; });
    if (lower)
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

void define_button(const std::string& name, int32_t player_id, const std::string& ids_text) {
    std::string text = ids_text;
    normalize_input_text(text, true);
    Player& player = get_player(player_id);
    Button& button = player.buttons[name];
    // Redefining replaces the ids and the deadzone but leaves the pressed state as it was.
    button.ids.clear();
    button.kb_mouse_count = 0;
    button.deadzone = deadzone_for_new_buttons;
    Window* window = current_window();
    if (window) {
        player.window = window;
        mouse_state_for_window(window);
    }
    for (const std::string& piece : split(text, ',')) {
        const InputId id = parse_input_id(piece);
        if (id.kind == InputKind::none) continue;
        if (is_keyboard_mouse_kind(id.kind)) {
            // Inserting at the count keeps keyboard and mouse ids in front, each group in its
            // written order. Pad1, key1, pad2, key2 is stored as key1, key2, pad1, pad2 with a
            // count of 2, which the prompt labels rely on.
            button.ids.insert(button.ids.begin() + button.kb_mouse_count, id);
            ++button.kb_mouse_count;
            if (is_mouse_kind(id.kind)) player.window = window;
        } else {
            button.ids.push_back(id);
        }
    }
    // Done after all ids are in place, and only for a controller that SDL doesn't treat as a
    // gamepad.
    if (player.controller != 0)
        if (const Controller* controller = find_controller(player.controller); controller && !controller->is_gamepad)
            adapt_joystick_bindings(button, *controller);
}

void define_controls(const std::string& text, int32_t player_id) {
    std::string normal = text;
    // Case is kept here because button names are case-sensitive; define_button lowers the ids
    // itself.
    normalize_input_text(normal, false);
    // Comes before the definitions, so that define_button already knows the controller and can
    // adapt the bindings to it.
    if (player_id >= 0 && get_player(player_id).controller == 0) auto_assign_controller(player_id);
    int defined = 0;
    for (const std::string& line : split(normal, '\n')) {
        // The first arrow divides name from ids. Lines without one, blank lines included, are
        // skipped without a message.
        const size_t arrow = line.find('>');
        if (arrow == std::string::npos) continue;
        define_button(line.substr(0, arrow), player_id, line.substr(arrow + 1));
        ++defined;
    }
    log_info("Defined " + std::to_string(defined) + " buttons for player " + std::to_string(player_id) + ".");
}

// Writes the form that define_controls reads: the name, an arrow, then the ids separated by
// commas, in stored order.
std::string button_binding_text(const std::string& name, int32_t player_id) {
    const Player& player = get_player(player_id);
    const auto found = player.buttons.find(name);
    if (found == player.buttons.end() || found->second.ids.empty()) return "";
    std::string text = name + ">";
    for (size_t i = 0; i < found->second.ids.size(); ++i) {
        if (i) text += ",";
        text += input_id_to_string(found->second.ids[i].kind, found->second.ids[i].code);
    }
    return text;
}

std::string controls_text(int32_t player_id) {
    std::string text;
    // The map has no fixed order, so the lines can come out in a different order than they were
    // defined.
    for (const auto& [name, button] : get_player(player_id).buttons) {
        if (button.ids.empty()) continue;
        if (!text.empty()) text += "\n";
        text += button_binding_text(name, player_id);
    }
    return text;
}

// An unknown name that parses as an input id becomes a button bound to that input, so the next
// lookup finds it directly. Otherwise the result is null, and callers must check it. The lookup
// also creates the player if needed.
Button* find_button(const std::string& name, int32_t player_id) {
    {
        Player& player = get_player(player_id);
        const auto found = player.buttons.find(name);
        if (found != player.buttons.end()) return &found->second;
    }
    log_warning("Not recognizing button '" + name + "', attempting to parse it as input code.");
    if (parse_input_id(name).kind != InputKind::none) {
        define_button(name, player_id, name);
        log_info("Added '" + name + "' button for player " + std::to_string(player_id) + ".");
        return &get_player(player_id).buttons[name];
    }
    log_error("Button " + name + " for player " + std::to_string(player_id) + " doesn't exist.");
    return nullptr;
}

bool button_down(const std::string& name, int32_t player) {
    const Button* button = find_button(name, player);
    return button && button->down;
}

// True on the frame in which a repeat falls. With a press at 10, delay 0.5, rate 0.1 and dt 0.016,
// a frame at 10.61 has 0.01 left over and repeats; the next, at 10.626, has 0.026 and doesn't. A
// negative or NaN delay turns repeating off.
bool repeat_due(double frame_start, double press_time, double delay, double rate, double dt) {
    if (!(delay >= 0)) return false;
    const double elapsed = frame_start - press_time - delay;
    if (elapsed < 0) return false;
    // A rate of 0 makes the remainder NaN: no repeat.
    return dt > math_posmod(elapsed, rate);
}

bool button_pressed(const std::string& name, int32_t player, double delay, double rate) {
    const Button* button = find_button(name, player);
    if (!button || !button->down) return false;
    // The first frame of a press counts whatever the delay and rate are.
    if (!button->was_down) return true;
    return repeat_due(get_frame_start(), button->press_time, delay, rate, get_dt());
}

bool button_released(const std::string& name, int32_t player) {
    const Button* button = find_button(name, player);
    return button && !button->down && button->was_down;
}

double button_value(const std::string& name, int32_t player) {
    const Button* button = find_button(name, player);
    return button ? button->value : 0;
}

namespace {

// Resetting was_down as well keeps the clearing from being reported as a release. The cleared mark
// is set only for a button that was held.
void clear(Button& button) {
    if (button.down) button.cleared = 1;
    button.down = 0;
    button.was_down = 0;
    button.value = 0;
}

}  // namespace

void clear_button(const std::string& name, int32_t player) {
    if (Button* button = find_button(name, player)) clear(*button);
}

void clear_all_buttons() {
    for (auto& [id, player] : players)
        for (auto& [name, button] : player.buttons) clear(button);
}

void set_button_deadzone(const std::string& name, int32_t player, double deadzone) {
    if (Button* button = find_button(name, player)) button->deadzone = deadzone;
}

void set_default_deadzone(double deadzone) {
    for (auto& [id, player] : players)
        for (auto& [name, button] : player.buttons) button.deadzone = deadzone;
    deadzone_for_new_buttons = deadzone;
}

namespace {

// Reports a missing player instead of creating one, unlike get_player.
Player* existing_player(int32_t id) {
    Player* player = find_player(id);
    if (!player) log_error("Player " + std::to_string(id) + " doesn't exist.");
    return player;
}

}  // namespace

bool get_all_inputs(int32_t player_id) {
    const Player* player = existing_player(player_id);
    return player && player->all_inputs;
}

void set_all_inputs(int32_t player_id, bool flag) {
    if (Player* player = existing_player(player_id)) player->all_inputs = flag ? 1 : 0;
}

// Returns -1 while the player is on keyboard or mouse, and 0 when the player doesn't exist.
int32_t get_using_controller(int32_t player_id) {
    const Player* player = existing_player(player_id);
    if (!player) return 0;
    return player->using_controller ? int32_t(player->controller) : -1;
}
