// Lua bindings of the game's shader uniforms. A table as argument 2 sends
// an array (count = #t divided by the vector size); otherwise the values
// are read from argument 2 on, a missing or non-numeric one as 0. Plain
// integers are floored, table integers cut toward zero.
#include "display/shader_uniforms_lua.h"

#include <vector>

#include "display/shader_uniforms.h"
#include "lua/args.h"

namespace {

// t[1] .. t[#t] of the table at the index, each through an ordinary read
// (metamethods may run) and converted by `convert`.
template <typename T, typename Convert>
std::vector<T> read_array(lua_State* L, int index, Convert convert) {
    const size_t n = lua_objlen(L, index);
    std::vector<T> values(n);
    for (size_t i = 0; i < n; ++i) {
        lua_pushinteger(L, lua_Integer(i + 1));
        lua_gettable(L, index);
        values[i] = convert(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return values;
}

std::vector<float> read_float_array(lua_State* L, int index) {
    return read_array<float>(L, index, [](double v) { return float(v); });
}

std::vector<int32_t> read_int_array(lua_State* L, int index) {
    return read_array<int32_t>(L, index, [](double v) { return to_trunc32(v); });
}

float arg_float(lua_State* L, int index) { return float(lua_tonumber(L, index)); }

int32_t count_of(size_t length, int components) { return int32_t(length / size_t(components)); }

}  // namespace

int l_shdrf(lua_State* L) {
    const std::string name = arg_string(L, 1);
    if (lua_istable(L, 2)) {
        const std::vector<float> t = read_float_array(L, 2);
        set_uniform_1fv(name, t.data(), count_of(t.size(), 1));
    } else {
        set_uniform_1f(name, arg_float(L, 2));
    }
    return 0;
}

int l_shdrf2(lua_State* L) {
    const std::string name = arg_string(L, 1);
    if (lua_istable(L, 2)) {
        const std::vector<float> t = read_float_array(L, 2);
        set_uniform_2fv(name, t.data(), count_of(t.size(), 2));
    } else {
        set_uniform_2f(name, arg_float(L, 2), arg_float(L, 3));
    }
    return 0;
}

int l_shdrf3(lua_State* L) {
    const std::string name = arg_string(L, 1);
    if (lua_istable(L, 2)) {
        const std::vector<float> t = read_float_array(L, 2);
        set_uniform_3fv(name, t.data(), count_of(t.size(), 3));
    } else {
        set_uniform_3f(name, arg_float(L, 2), arg_float(L, 3), arg_float(L, 4));
    }
    return 0;
}

int l_shdrf4(lua_State* L) {
    const std::string name = arg_string(L, 1);
    if (lua_istable(L, 2)) {
        const std::vector<float> t = read_float_array(L, 2);
        set_uniform_4fv(name, t.data(), count_of(t.size(), 4));
    } else {
        set_uniform_4f(name, arg_float(L, 2), arg_float(L, 3), arg_float(L, 4), arg_float(L, 5));
    }
    return 0;
}

int l_shdri(lua_State* L) {
    const std::string name = arg_string(L, 1);
    if (lua_istable(L, 2)) {
        const std::vector<int32_t> t = read_int_array(L, 2);
        set_uniform_1iv(name, t.data(), count_of(t.size(), 1));
    } else {
        set_uniform_1i(name, arg_floor(L, 2));
    }
    return 0;
}

int l_shdri2(lua_State* L) {
    const std::string name = arg_string(L, 1);
    if (lua_istable(L, 2)) {
        const std::vector<int32_t> t = read_int_array(L, 2);
        set_uniform_2iv(name, t.data(), count_of(t.size(), 2));
    } else {
        set_uniform_2i(name, arg_floor(L, 2), arg_floor(L, 3));
    }
    return 0;
}

int l_shdri3(lua_State* L) {
    const std::string name = arg_string(L, 1);
    if (lua_istable(L, 2)) {
        const std::vector<int32_t> t = read_int_array(L, 2);
        set_uniform_3iv(name, t.data(), count_of(t.size(), 3));
    } else {
        set_uniform_3i(name, arg_floor(L, 2), arg_floor(L, 3), arg_floor(L, 4));
    }
    return 0;
}

int l_shdri4(lua_State* L) {
    const std::string name = arg_string(L, 1);
    if (lua_istable(L, 2)) {
        const std::vector<int32_t> t = read_int_array(L, 2);
        set_uniform_4iv(name, t.data(), count_of(t.size(), 4));
    } else {
        set_uniform_4i(name, arg_floor(L, 2), arg_floor(L, 3), arg_floor(L, 4), arg_floor(L, 5));
    }
    return 0;
}

int l_shdrsrf(lua_State* L) {
    bind_surface_sampler(arg_string(L, 1), arg_string(L, 2));
    return 0;
}
