// Lua bindings of text input and input catches.
#include "input/text_input_lua.h"

#include "input/input_catch.h"
#include "input/text_input.h"
#include "lua/args.h"
#include "lua/host.h"

namespace {

// Keeping the function in a global stops Lua from collecting it, and a later txtinp call simply
// replaces it.
constexpr const char* callback_global = "___txtinp_foo";

}  // namespace

// Does nothing when the global no longer holds a function; an error inside it is logged without a
// traceback.
void txtinp_callback(const std::string& text) { call_reserved_global(callback_global, {text}); }

int l_txtinp(lua_State* L) {
    if (lua_isfunction(L, 1)) {
        lua_pushvalue(L, 1);
        lua_setglobal(L, callback_global);
        set_text_input_callback(txtinp_callback);
    } else {
        lua_pushnil(L);
        lua_setglobal(L, callback_global);
        set_text_input_callback(nullptr);
    }
    return 0;
}

int l_catchtxt(lua_State* L) {
    const std::string text = catch_text(arg_bool(L, 1));
    // No result reads as nil in Lua, so a game can test for text directly.
    if (text.empty()) return 0;
    push_text(L, text);
    return 1;
}

int l_catchinput(lua_State* L) {
    const int32_t asked = arg_given(L, 1) ? arg_trunc32(L, 1) : 0;
    int32_t device = asked;
    const std::string caught = catch_input(device);
    if (caught.empty()) return 0;
    push_text(L, caught);
    // The device is returned only when the caller left it open: catchinput() caught on device 2
    // gives the text and 2, catchinput(2) just the text.
    if (asked == 0 && device != 0) {
        lua_pushinteger(L, device);
        return 2;
    }
    return 1;
}
