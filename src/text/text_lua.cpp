// Lua bindings of fonts, print symbols, printing and measuring.
//
// Printed and measured texts are converted from UTF-8 to UTF-16; text that
// is not valid UTF-8 is cut at the first bad byte.
#include "text/text_lua.h"

#include "core/log.h"
#include "core/utf16.h"
#include "lua/args.h"
#include "text/font_loaders.h"
#include "text/fonts.h"
#include "text/glyph_table.h"
#include "text/print_box.h"
#include "text/print_effects.h"
#include "text/print_text.h"

namespace {

std::u16string measured_text(lua_State* L, int index) { return to_utf16(arg_string(L, index)); }
// The texts of print and bprint (any value in its display text) and of the
// measures, without a copy: a string argument is read where Lua holds it
// (it stays on the stack for the call), anything else is made in `made`.
std::string_view printed_view(lua_State* L, int index, std::string& made) {
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string_view(text, length);
    }
    return made = lua_value_text(L, index);
}
std::string_view measured_view(lua_State* L, int index, std::string& made) {
    if (lua_type(L, index) == LUA_TSTRING) return lua_tostring(L, index);  // up to its first zero byte
    return made = arg_string(L, index);
}
uint16_t arg_colors(lua_State* L, int index) { return uint16_t(arg_floor(L, index)); }

}  // namespace

// The form is chosen by the argument count, the type of argument 2 and its
// last four characters (compared exactly: ".PNG" is no PNG extension).
int l_newfnt(lua_State* L) {
    const int n = arg_count(L);
    if (n <= 2) {
        if (lua_type(L, 2) == LUA_TNUMBER) {
            lua_pushinteger(L, load_ttf_font_by_path(arg_path(L, 1), arg_trunc32(L, 2)));
        } else {
            lua_pushstring(L, create_font_from_glyph_table(arg_string(L, 1), arg_string(L, 2), -1).c_str());
        }
        return 1;
    }
    // Paths are read whole (a font's name and characters are texts).
    const std::string second = arg_path(L, 2);
    const std::string extension = second.size() >= 4 ? second.substr(second.size() - 4) : "";
    if (n == 3 && extension != ".png" && extension != ".ttf" && extension != ".otf") {
        std::string converted;
        lua_pushinteger(L, load_png_font_by_path(arg_path(L, 1), arg_text_view(L, 2, converted), arg_trunc32(L, 3)));
        return 1;
    }
    const std::string name = arg_string(L, 1);
    std::string made;
    if (n == 3 && extension != ".png") {
        made = load_named_ttf_font(name, second, arg_trunc32(L, 3));
    } else {
        std::string converted;
        made = load_named_png_font(name, second, arg_text_view(L, 3, converted), n >= 4 ? arg_trunc32(L, 4) : 1);
    }
    lua_pushstring(L, made.c_str());
    return 1;
}

int l_delfnt(lua_State* L) {
    delete_font(arg_string(L, 1));
    return 0;
}

int l_fntalias(lua_State* L) {
    set_font_alias(arg_string(L, 1), arg_count(L) >= 2 ? arg_string(L, 2) : "");
    return 0;
}

int l_font(lua_State* L) {
    if (arg_count(L) == 0) {
        select_default_font();
    } else {
        select_font(arg_string(L, 1));
    }
    return 0;
}

int l_expfnt(lua_State* L) {
    lua_pushstring(L, export_font().c_str());
    return 1;
}

int l_fntspec(lua_State* L) {
    const std::string key = arg_string(L, 1);
    if (key.empty()) {
        log_error("Please use a valid specification for fntspec() call.");
        return 0;
    }
    if (arg_count(L) >= 2) {
        if (key == "dy") set_current_font_dy(arg_floor(L, 2));
        if (key == "h") set_current_font_height(arg_floor(L, 2));
        if (key == "space") set_current_font_space(arg_floor(L, 2));
        if (key == "fallback") set_current_font_fallback(arg_string(L, 2));
        return 0;
    }
    if (key == "name") {
        lua_pushstring(L, current_font_name().c_str());
    } else if (key == "charcount") {
        lua_pushinteger(L, current_font_charcount());
    } else if (key == "dy") {
        lua_pushinteger(L, current_font_dy());
    } else if (key == "h") {
        lua_pushinteger(L, current_font_height());
    } else if (key == "space") {
        lua_pushinteger(L, current_font_space());
    } else if (key == "fallback") {
        if (require_current_font()) {
            lua_pushinteger(L, 0);
            return 1;
        }
        const std::string fallback = current_font_fallback_name();
        if (fallback.empty()) return 0;
        lua_pushstring(L, fallback.c_str());
    } else {
        return 0;
    }
    return 1;
}

int l_psyms(lua_State* L) {
    if (arg_count(L) == 0) {
        set_default_psyms();
        return 0;
    }
    if (lua_isnil(L, 1) || lua_isboolean(L, 1)) {
        lua_pushboolean(L, enable_psyms(arg_bool(L, 1)));
        return 1;
    }
    parse_psyms(measured_text(L, 1));
    return 0;
}

int l_print(lua_State* L) {
    std::string made;
    lua_pushinteger(L, print_utf8(printed_view(L, 1, made), arg_floor(L, 2), arg_floor(L, 3)));
    return 1;
}

int l_print_col(lua_State* L) {
    std::string made;
    lua_pushinteger(L, print_utf8_col(printed_view(L, 1, made), arg_floor(L, 2), arg_floor(L, 3), arg_colors(L, 4)));
    return 1;
}

int l_bprint(lua_State* L) {
    std::string made;
    lua_pushinteger(L, print_box_utf8(printed_view(L, 1, made), arg_floor(L, 2), arg_floor(L, 3), arg_floor(L, 4)));
    return 1;
}

int l_bprint_col(lua_State* L) {
    std::string made;
    lua_pushinteger(L, print_box_utf8_col(printed_view(L, 1, made), arg_floor(L, 2), arg_floor(L, 3), arg_floor(L, 4),
                                     arg_colors(L, 5)));
    return 1;
}

int l_strwidth(lua_State* L) {
    std::string made;
    lua_pushinteger(L, utf8_text_width(measured_view(L, 1, made)));
    return 1;
}

int l_strheight(lua_State* L) {
    std::string made;
    lua_pushinteger(L, utf8_text_height(measured_view(L, 1, made), arg_trunc32(L, 2)));
    return 1;
}
