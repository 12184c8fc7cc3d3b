// The console's keys, line editing, history and commands.
#include "tools/console_keys.h"

#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/math.h"
#include "core/time.h"
#include "core/utf16.h"
#include "files/watch.h"
#include "input/players.h"
#include "input/text_input.h"
#include "lua/host.h"
#include "tools/console.h"
#include "tools/console_state.h"
#include "tools/console_window.h"

namespace {

struct ConsoleKey {
    const char* name;
    const char* ids;
};

// In the order they are defined; every one has a hold timer.
constexpr ConsoleKey repeating_keys[] = {
    {"backspace", "k:backspace"}, {"up", "k:up"},         {"down", "k:down"}, {"left", "k:left"},
    {"right", "k:right"},         {"erase", "k:delete"},  {"enter", "k:return"}, {"v", "k:v"},
    {"r", "k:r"},                 {"t", "k:t"},           {"g", "k:g, k:grave"}, {"escape", "k:escape"},
};

constexpr double repeat_delay = 0.5;
constexpr double repeat_period = 0.05;

// Characters that make an entered line Lua code rather than a command.
constexpr std::u16string_view lua_code_marks = u"()\"',;-+*=#~[]<>";

bool key_down(const char* name) { return button_down(name, console_player); }
// Without the button's own repeat: the frame it went down only.
bool key_pressed(const char* name) { return button_pressed(name, console_player, -1, 0); }

// Also enters the button in console_key_hold. Only names in that map can repeat, so ctrl and
// shift, defined without it, have no hold timer.
void bind_console_key(const char* name, const char* ids) {
    define_button(name, console_player, ids);
    console_key_hold[name] = 0;
}

// The cursor is pulled back to the end first, because insert throws for an index past it. Typed
// text, pasted text and the newline of shift+enter all come through here.
void insert_at_cursor(const std::u16string& units) {
    if (console_cursor > console_input.size()) console_cursor = uint32_t(console_input.size());
    console_input.insert(console_cursor, units);
    console_cursor += uint32_t(units.size());
}

void recall_history_entry() {
    console_input = console_history[console_history_index];
    console_cursor = uint32_t(console_input.size());
}

void run_ctrl_shortcuts() {
    if (key_pressed("r")) run_main_script();
    if (key_pressed("g")) {
        if (lua_run_status(nullptr)) {
            stop_program(false);
        } else {
            resume_program();
            watch_update(true);
        }
    }
    if (key_pressed("t")) {
        toggle_watch_auto_update();
        watch_update(true);
    }
}

void enter_line() {
    // Only a repeat of the newest entry is left out; a line entered earlier is stored again.
    if (console_history.empty() || console_history.back() != console_input) console_history.push_back(console_input);
    // Past the newest entry, so the next up recalls the line just entered.
    console_history_index = uint32_t(console_history.size());
    // The entered line stays in the scrollback above what it prints.
    console_text_y = draw_console_input(console_input, console_input_x, -1);
    // A copy, so the line being run stays intact if running it changes console_input.
    const std::u16string line = console_input;
    run_console_line(line);
    console_input.clear();
    console_cursor = 0;
}

void edit_input_line() {
    const bool ctrl = key_down("ctrl");
    if (console_cursor > console_input.size()) console_cursor = uint32_t(console_input.size());
    if (console_key_repeat("left")) {
        if (ctrl) console_cursor = 0;
        else if (console_cursor > 0) --console_cursor;
    }
    if (console_key_repeat("right")) {
        if (ctrl) console_cursor = uint32_t(console_input.size());
        else if (console_cursor < console_input.size()) ++console_cursor;
    }
    // With three entries and the index at 3, up gives 2, the newest; at 0 it recalls the oldest
    // again. The recalled text replaces an unfinished line, which is not kept.
    if (console_key_repeat("up")) {
        if (console_history_index > 0) --console_history_index;
        if (!console_history.empty()) recall_history_entry();
    }
    // Stepping past the newest entry leaves an empty line. When the index is already there nothing
    // happens, so a line being typed survives.
    if (console_key_repeat("down") && console_history_index < console_history.size()) {
        ++console_history_index;
        if (console_history_index < console_history.size()) {
            recall_history_entry();
        } else {
            console_input.clear();
            console_cursor = 0;
        }
    }
    if (console_key_repeat("v") && ctrl) insert_at_cursor(to_utf16_replacing(get_clipboard()));
    if (console_key_repeat("backspace") && console_cursor > 0) {
        if (ctrl) {
            console_input.erase(0, console_cursor);
            console_cursor = 0;
        } else {
            console_input.erase(console_cursor - 1, 1);
            --console_cursor;
        }
    }
    if (console_key_repeat("erase") && console_cursor < console_input.size()) {
        if (ctrl) console_input.erase(console_cursor);
        else console_input.erase(console_cursor, 1);
    }
    if (console_key_repeat("enter")) {
        if (key_down("shift")) insert_at_cursor(u"\n");
        else enter_line();
    }
}

}  // namespace

void bind_console_keys() {
    set_text_input_callback(console_text_input);
    for (const ConsoleKey& key : repeating_keys) bind_console_key(key.name, key.ids);
    define_button("shift", console_player, "k:lshift, k:rshift");
    define_button("ctrl", console_player, "k:lctrl, k:rctrl");
    // The ctrl shortcuts work from the game's window too.
    set_all_inputs(console_player, true);
}

void update_console_key_timers() {
    // Runs before edit_input_line in the frame, so held already includes this frame's dt, as the
    // test in console_key_repeat_due expects.
    for (auto& [name, held] : console_key_hold) held = button_down(name, console_player) ? held + get_dt() : 0;
}

bool console_key_repeat_due(double held, double dt) {
    // The remainder is the time since the last repeat point; if it is shorter than the frame, that
    // point fell within this frame. With dt 0.016, held 0.56 gives e 0.06 and remainder 0.01, so
    // the key repeats; held 0.58 gives remainder 0.03 and it doesn't. A frame longer than 0.05 s
    // still yields one repeat.
    const double e = held - repeat_delay;
    if (e < 0) return false;
    return dt > math_posmod(e, repeat_period);
}

bool console_key_repeat(const std::string& name) {
    if (button_pressed(name, console_player, -1, 0)) return true;
    const auto held = console_key_hold.find(name);
    return held != console_key_hold.end() && console_key_repeat_due(held->second, get_dt());
}

void update_console() {
    if (!console_open) return;
    if (key_down("ctrl")) run_ctrl_shortcuts();
    // console_open is tested again because the shortcuts run other code in between. Without focus
    // the hold timers stand still and nothing is edited.
    if (!console_open || !console_has_focus()) return;
    update_console_key_timers();
    edit_input_line();
    // Tested with key_pressed rather than console_key_repeat, so holding escape stops the program
    // once.
    if (key_pressed("escape")) stop_program(false);
    if (console_open) draw_console_input(console_input, console_input_x, console_cursor);
}

void console_text_input(const std::string& text) {
    if (console_open) insert_at_cursor(to_utf16_replacing(text));
}

void run_console_line(const std::u16string& line) {
    // For example, "print 5" calls the global print with the string "5", while "x=5" contains a
    // mark and runs as Lua source.
    if (line.find_first_of(lua_code_marks) != std::u16string::npos) {
        run_lua_string(to_utf8(line));
        return;
    }
    const size_t space = line.find(u' ');
    // Without a space the position is npos and substr takes the whole line. An empty line, or one
    // that starts with a space, gives an empty name.
    const std::string name = to_utf8(std::u16string_view(line).substr(0, space));
    // A NUL would cut the name short and call another global.
    if (name.find('\0') != std::string::npos) return;
    if (space == std::u16string::npos) {
        call_lua_global(name.c_str());
        return;
    }
    std::vector<std::string> args;
    // Here at is the space before the next piece. For "a b  c" it goes 1, 3, 4: "b" is taken, the
    // empty piece between 3 and 4 is skipped, and "c" is last because next is then npos, which
    // also ends the loop.
    for (size_t at = space; at != std::u16string::npos;) {
        const size_t next = line.find(u' ', at + 1);
        const std::u16string_view piece =
            std::u16string_view(line).substr(at + 1, next == std::u16string::npos ? std::u16string::npos : next - at - 1);
        // Two spaces in a row leave nothing between them; a space at the end
        // gives a last, empty argument.
        if (!piece.empty() || next == std::u16string::npos) {
            args.push_back(to_utf8(piece));
            log_info(escape_log_text(args.back()));
        }
        at = next;
    }
    call_lua_global_args(name.c_str(), args);
}
