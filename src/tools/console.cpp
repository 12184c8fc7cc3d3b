// The console is dormant in the runtime: it is never created, so text meant
// for it is dropped.
#include "tools/console.h"

#include "lua/args.h"

namespace {
bool console_open = false;
}

void console_write(std::string_view, bool) {
    if (!console_open) return;
}

void focus_console() {}
void update_console() {}
void close_console() {}
void free_manual() {}

int l_console_print(lua_State* L) {
    console_write(lua_value_text(L, 1), false);
    return 0;
}
