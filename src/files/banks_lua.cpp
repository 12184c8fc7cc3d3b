// Lua globals of banks. Numbers drop their fraction (toward zero) at 32
// bits; a cell value keeps the low 32 bits of its 64-bit truncation, so
// 0xFFFFFFFF and -1 store the same cell. bset and bget take a string first
// argument as the bank's name.
#include "files/banks_lua.h"

#include "files/banks.h"
#include "lua/args.h"

namespace {

inline uint32_t arg_u32(lua_State* L, int index) { return uint32_t(arg_trunc32(L, index)); }

// The bank a cell global addresses and the position of its x argument.
Bank* cell_bank(lua_State* L, int& first) {
    if (lua_type(L, 1) == LUA_TSTRING) {
        first = 2;
        return find_bank(lua_tostring(L, 1));
    }
    first = 1;
    return current_bank();
}

}  // namespace

int l_newbnk(lua_State* L) {
    const int count = arg_count(L);
    const std::string name = arg_string(L, 1);
    bool made = false;
    if (count <= 2)
        made = bank_parse(name, arg_whole_text(L, 2), -1);
    else if (count == 3 && lua_type(L, 2) == LUA_TSTRING)
        made = bank_parse(name, arg_whole_text(L, 2), arg_trunc32(L, 3));
    else if (count == 3)
        made = bank_register(name, arg_u32(L, 2), arg_u32(L, 3), 1, -1);
    else
        made = bank_register(name, arg_u32(L, 2), arg_u32(L, 3), arg_trunc32(L, 4),
                             count >= 5 ? arg_trunc32(L, 5) : -1);
    lua_pushboolean(L, made);
    return 1;
}

int l_delbnk(lua_State* L) {
    if (arg_given(L, 1))
        bank_delete(arg_string(L, 1));
    else
        bank_delete_current();
    return 0;
}

int l_expbnk(lua_State* L) {
    const std::string text = arg_given(L, 1) ? bank_export(arg_string(L, 1)) : bank_export_current();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int l_bank(lua_State* L) {
    if (arg_given(L, 1)) {
        bank_select(arg_string(L, 1));
        return 0;
    }
    const Bank* bank = current_bank();
    lua_pushstring(L, bank ? bank->name.c_str() : "");
    return 1;
}

int l_bnksize(lua_State* L) {
    const Bank* bank = current_bank();
    lua_pushinteger(L, bank ? lua_Integer(bank->width) : 0);
    lua_pushinteger(L, bank ? lua_Integer(bank->height) : 0);
    lua_pushinteger(L, bank ? lua_Integer(bank->depth) : 0);
    return 3;
}

int l_bset(lua_State* L) {
    int x = 1;
    Bank* bank = cell_bank(L, x);
    const uint32_t byte = arg_given(L, x + 3) ? arg_u32(L, x + 3) : uint32_t(-1);
    bank_set_cell(bank, arg_u32(L, x), arg_u32(L, x + 1), uint32_t(arg_trunc64(L, x + 2)), byte);
    return 0;
}

int l_bget(lua_State* L) {
    int x = 1;
    const Bank* bank = cell_bank(L, x);
    const uint32_t byte = arg_given(L, x + 2) ? arg_u32(L, x + 2) : uint32_t(-1);
    lua_pushinteger(L, int32_t(bank_get_cell(bank, arg_u32(L, x), arg_u32(L, x + 1), byte)));
    return 1;
}
