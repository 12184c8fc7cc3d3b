// Lua binding of window settings. winspec(key) reads a setting of the
// current window; winspec(key, values...) writes it. Numbers are truncated
// toward zero, flags follow Lua truth.
#include "display/window_settings_lua.h"

#include "core/log.h"
#include "display/present.h"
#include "display/window_modes.h"
#include "display/window_settings.h"
#include "lua/args.h"
#include "lua/host.h"

namespace {

// Turns one Lua function into a reader and a writer of window settings, each a chain of key
// comparisons. Readers push their values on the Lua stack and return how many they pushed; writers
// convert the arguments from index 2 on and give Lua nothing back. A close handler is kept in two
// halves: the Lua function sits in a global named after the window, while the window gets a C++
// callback that rebuilds the same name to find it.
std::string close_handler_global(const std::string& window_name) { return "___winclose_" + window_name + "_foo"; }

void report_unknown_key(const std::string& key) { log_error("'" + key + "' is not a valid specification to get."); }

// The explicit length keeps zero bytes inside the text, which a plain C string push would cut off.
void push_string(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

void push_integers(lua_State* L, std::initializer_list<int32_t> values) {
    for (const int32_t value : values) lua_pushinteger(L, value);
}

int winspec_get(lua_State* L, const std::string& key) {
    if (key == "wmode") {
        push_string(L, get_window_mode());
        return 1;
    }
    if (key == "smode") {
        double sx = 0, sy = 0;
        // This call also fills sx and sy, so it must come before the two pushes below.
        push_string(L, get_screen_mode(&sx, &sy));
        lua_pushnumber(L, sx);
        lua_pushnumber(L, sy);
        return 3;
    }
    if (key == "screen") {
        int32_t width = 0, height = 0;
        get_screen_size(&width, &height);
        push_integers(L, {width, height});
        return 2;
    }
    if (key == "title") {
        push_string(L, get_window_title());
        return 1;
    }
    if (key == "overlay") {
        std::string name;
        if (get_overlay_name(&name)) {
            push_string(L, name);
        } else {
            // A missing overlay still counts as one result, an explicit nil.
            lua_pushnil(L);
        }
        return 1;
    }
    if (key == "name") {
        push_string(L, get_window_name());
        return 1;
    }
    if (key == "top") {
        lua_pushboolean(L, is_always_on_top());
        return 1;
    }
    if (key == "trsp") {
        lua_pushinteger(L, get_transparency_key());
        return 1;
    }
    if (key == "display") {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        get_display_rect(&left, &top, &right, &bottom);
        // Edges, not a size: "lay" below gives position, width and height instead.
        push_integers(L, {left, top, right, bottom});
        return 4;
    }
    if (key == "lay") {
        int32_t x = 0, y = 0, width = 0, height = 0;
        get_window_rect(&x, &y, &width, &height);
        push_integers(L, {x, y, width, height});
        return 4;
    }
    if (key == "focus") {
        lua_pushboolean(L, window_has_focus());
        return 1;
    }
    if (key == "bgcol") {
        lua_pushinteger(L, get_background_colour());
        return 1;
    }
    report_unknown_key(key);
    return 0;
}

// Works on the current window: for one named "main" the global is "___winclose_main_foo". Any
// value but a function removes the handler.
void set_close_handler(lua_State* L) {
    const std::string global = close_handler_global(get_window_name());
    if (lua_isfunction(L, 2)) {
        // lua_setglobal pops what it stores, so a copy is pushed and the argument stays in place.
        lua_pushvalue(L, 2);
        lua_setglobal(L, global.c_str());
        set_window_close_handler(window_close_callback);
    } else {
        // Assigning nil drops the global's reference, so Lua can collect the old function.
        lua_pushnil(L);
        lua_setglobal(L, global.c_str());
        set_window_close_handler(nullptr);
    }
}

// The keys differ from the readable ones: "name" and "display" can't be written, and "on_close"
// can't be read.
void winspec_set(lua_State* L, const std::string& key) {
    if (key == "wmode") {
        set_window_mode(arg_string(L, 2));
    } else if (key == "smode") {
        set_screen_mode(arg_string(L, 2), arg_number(L, 3), arg_number(L, 4));
    } else if (key == "screen") {
        resize_screen(arg_trunc32(L, 2), arg_trunc32(L, 3));
    } else if (key == "title") {
        set_window_title(arg_string(L, 2));
    } else if (key == "overlay") {
        // The cast keeps the low eight bits, so 257 becomes 1.
        set_overlay(arg_string(L, 2), uint8_t(arg_trunc16(L, 3)));
    } else if (key == "top") {
        set_always_on_top(arg_bool(L, 2));
    } else if (key == "trsp") {
        set_transparency_key(arg_trunc32(L, 2), arg_bool(L, 3));
    } else if (key == "lay") {
        set_window_rect(arg_trunc32(L, 2), arg_trunc32(L, 3), arg_trunc32(L, 4), arg_trunc32(L, 5));
    } else if (key == "focus") {
        raise_window(arg_bool(L, 2));
    } else if (key == "bgcol") {
        set_background_colour(arg_trunc16(L, 2));
    } else if (key == "on_close") {
        set_close_handler(L);
    } else {
        report_unknown_key(key);
    }
}

}  // namespace

int l_winspec(lua_State* L) {
    const std::string key = arg_string(L, 1);
    if (key.empty()) {
        log_error("Please use a valid specification for winspec() call.");
        return 0;
    }
    // The key counts as an argument: winspec("screen") has one and reads, winspec("screen", 320,
    // 200) has three and writes.
    if (arg_count(L) <= 1) return winspec_get(L, key);
    winspec_set(L, key);
    return 0;
}

// Uses the name passed in, not the current window's, so a window closed while another is selected
// still reaches its own function.
void window_close_callback(const std::string& name) { call_reserved_global(close_handler_global(name).c_str(), {name}); }
