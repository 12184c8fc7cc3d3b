// Lua globals of the file dialogs: askfile(type, exts, dir, multiple,
// title, accept, cancel) and close_askfile().
#include "files/dialogs_lua.h"

#include "files/dialogs.h"
#include "lua/args.h"

int l_askfile(lua_State* L) {
    const std::string type = lua_isnoneornil(L, 1) ? "open" : arg_string(L, 1);
    open_file_dialog(type, arg_string(L, 2), arg_path(L, 3), arg_bool(L, 4), arg_string(L, 5), arg_string(L, 6),
                     arg_string(L, 7));
    return 0;
}

int l_close_askfile(lua_State*) {
    next_dialog_generation();
    return 0;
}
