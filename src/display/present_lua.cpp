// Lua binding of presenting.
#include "display/present_lua.h"

#include "display/present.h"
#include "lua/args.h"

// flip([name]): presents the current window, or the named one, at once.
int l_flip(lua_State* L) {
    if (arg_count(L) == 0) {
        present_current_window();
    } else {
        present_named_window(arg_string(L, 1));
    }
    return 0;
}
