// Lua globals of memory chunks. Addresses, counts and sizes are truncated
// at 64 bits and keep their low 32 bits unsigned (so -1 lies beyond every
// chunk); byte values are truncated at 16 bits and keep their low 8.
#include "core/memory_chunks_lua.h"

#include <vector>

#include "core/memory_chunks.h"
#include "lua/args.h"

namespace {

// Conversion to uint32_t wraps modulo 2^32: 4294967296 becomes 0 and so reaches the chunk's first
// byte.
inline uint32_t arg_address(lua_State* L, int index) { return uint32_t(arg_trunc64(L, index)); }
// 256 becomes 0 and -1 becomes 255.
inline uint8_t arg_byte(lua_State* L, int index) { return uint8_t(arg_trunc16(L, index)); }

}  // namespace

// Lua passes the name first and the size second, the reverse of create_chunk. A name already in
// use gives false.
int l_newchk(lua_State* L) {
    lua_pushboolean(L, create_chunk(arg_address(L, 2), arg_string(L, 1)));
    return 1;
}

int l_delchk(lua_State* L) {
    delete_chunk(arg_string(L, 1));
    return 0;
}

int l_modchk(lua_State* L) {
    lua_pushboolean(L, resize_chunk(arg_address(L, 1)));
    return 1;
}

int l_chunk(lua_State* L) {
    select_chunk(arg_string(L, 1));
    return 0;
}

int l_chkinfo(lua_State* L) {
    // The zeros are what Lua gets for any figure chunk_info leaves unwritten.
    uint32_t size = 0, used = 0, free_bytes = 0;
    const std::string name = chunk_info(&size, &used, &free_bytes);
    lua_pushstring(L, name.c_str());
    lua_pushinteger(L, lua_Integer(size));
    lua_pushinteger(L, lua_Integer(used));
    lua_pushinteger(L, lua_Integer(free_bytes));
    return 4;
}

int l_wipe(lua_State* L) {
    wipe_chunk(arg_given(L, 1) ? arg_byte(L, 1) : 0);
    return 0;
}

int l_write(lua_State* L) {
    write_hex(arg_address(L, 1), arg_string(L, 2), arg_bool(L, 3));
    return 0;
}

int l_read(lua_State* L) {
    // A count of 3 gives six digits, or three when the third argument is true.
    const std::string text = read_hex(arg_address(L, 1), arg_address(L, 2), arg_bool(L, 3));
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// Argument 1 is an offset in the current chunk, argument 3 one in the named chunk.
int l_transfer(lua_State* L) {
    transfer_between_chunks(arg_address(L, 1), arg_string(L, 2), arg_address(L, 3), arg_address(L, 4));
    return 0;
}

int l_memcpy(lua_State* L) {
    chunk_memcpy(arg_address(L, 1), arg_address(L, 2), arg_address(L, 3));
    return 0;
}

int l_memset(lua_State* L) {
    chunk_memset(arg_address(L, 1), arg_address(L, 2), arg_byte(L, 3));
    return 0;
}

// Takes either one from/to pair or a table whose keys are the bytes to find and whose values
// replace them. {[1]=2, [2]=1} swaps the two, since replace_bytes changes a byte at most once.
// Keys that reduce to the same byte, such as 1 and 257, compete: the one lua_next visits first
// wins, and that order is unspecified.
int l_memsbs(lua_State* L) {
    const uint32_t address = arg_address(L, 1);
    const uint32_t count = arg_address(L, 2);
    if (lua_type(L, 3) != LUA_TTABLE) {
        replace_byte(address, count, arg_byte(L, 3), arg_byte(L, 4));
        return 0;
    }
    std::vector<uint8_t> from, to;
    lua_pushnil(L);
    while (lua_next(L, 3) != 0) {
        // The key stays where lua_next needs it: arg_byte only reads it.
        from.push_back(arg_byte(L, -2));
        to.push_back(arg_byte(L, -1));
        // Drops the value but leaves the key, from which lua_next continues.
        lua_pop(L, 1);
    }
    replace_bytes(address, count, from.data(), to.data(), from.size());
    return 0;
}

int l_peek(lua_State* L) {
    lua_pushinteger(L, peek8(arg_address(L, 1)));
    return 1;
}

int l_peek2(lua_State* L) {
    lua_pushinteger(L, peek16(arg_address(L, 1)));
    return 1;
}

int l_peek4(lua_State* L) {
    // Signed, unlike peek and peek2: four bytes of 255 read as -1.
    lua_pushinteger(L, int32_t(peek32(arg_address(L, 1))));
    return 1;
}

int l_poke(lua_State* L) {
    poke8(arg_address(L, 1), arg_byte(L, 2));
    return 0;
}

int l_poke2(lua_State* L) {
    poke16(arg_address(L, 1), uint16_t(arg_trunc32(L, 2)));
    return 0;
}

int l_poke4(lua_State* L) {
    // Going through 64 bits lets 4294967295 and -1 store the same four bytes, so a peek4 result
    // can be written back unchanged.
    poke32(arg_address(L, 1), uint32_t(arg_trunc64(L, 2)));
    return 0;
}
