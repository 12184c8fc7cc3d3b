// Lua binding of input ids.
#include "input/input_ids_lua.h"

#include "input/input_ids.h"
#include "lua/args.h"

int l_inpnum(lua_State* L) {
    const InputId id = parse_input_id(arg_string(L, 1));
    lua_pushinteger(L, pack_input_id(id.kind, id.code));
    return 1;
}
