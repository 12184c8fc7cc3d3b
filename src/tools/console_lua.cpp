// The console's Lua global.
#include "tools/console_lua.h"

#include "lua/args.h"
#include "tools/console.h"

// console_print(value): its display text, "[nil]" for none.
int l_console_print(lua_State* L) {
    console_write(lua_value_text(L, 1), false);
    return 0;
}
