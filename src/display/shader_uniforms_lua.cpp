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

// One float form: a table as argument 2 goes to the array setter, else N
// values from argument 2 on go to the plain one.
template <int N, typename Plain>
int send_floats(lua_State* L, void (*array_setter)(const std::string&, const float*, int32_t), Plain plain) {
    const std::string name = arg_string(L, 1);
    if (lua_istable(L, 2)) {
        const std::vector<float> t = read_float_array(L, 2);
        array_setter(name, t.data(), count_of(t.size(), N));
    } else {
        float v[N];
        for (int i = 0; i < N; ++i) v[i] = arg_float(L, 2 + i);
        plain(name, v);
    }
    return 0;
}

// One integer form: table elements are cut toward zero, plain values floored.
template <int N, typename Plain>
int send_ints(lua_State* L, void (*array_setter)(const std::string&, const int32_t*, int32_t), Plain plain) {
    const std::string name = arg_string(L, 1);
    if (lua_istable(L, 2)) {
        const std::vector<int32_t> t = read_int_array(L, 2);
        array_setter(name, t.data(), count_of(t.size(), N));
    } else {
        int32_t v[N];
        for (int i = 0; i < N; ++i) v[i] = arg_floor(L, 2 + i);
        plain(name, v);
    }
    return 0;
}

}  // namespace

int l_shdrf(lua_State* L) {
    return send_floats<1>(L, set_uniform_1fv, [](const std::string& n, const float* v) { set_uniform_1f(n, v[0]); });
}

int l_shdrf2(lua_State* L) {
    return send_floats<2>(L, set_uniform_2fv,
                          [](const std::string& n, const float* v) { set_uniform_2f(n, v[0], v[1]); });
}

int l_shdrf3(lua_State* L) {
    return send_floats<3>(L, set_uniform_3fv,
                          [](const std::string& n, const float* v) { set_uniform_3f(n, v[0], v[1], v[2]); });
}

int l_shdrf4(lua_State* L) {
    return send_floats<4>(
        L, set_uniform_4fv, [](const std::string& n, const float* v) { set_uniform_4f(n, v[0], v[1], v[2], v[3]); });
}

int l_shdri(lua_State* L) {
    return send_ints<1>(L, set_uniform_1iv, [](const std::string& n, const int32_t* v) { set_uniform_1i(n, v[0]); });
}

int l_shdri2(lua_State* L) {
    return send_ints<2>(L, set_uniform_2iv,
                        [](const std::string& n, const int32_t* v) { set_uniform_2i(n, v[0], v[1]); });
}

int l_shdri3(lua_State* L) {
    return send_ints<3>(L, set_uniform_3iv,
                        [](const std::string& n, const int32_t* v) { set_uniform_3i(n, v[0], v[1], v[2]); });
}

int l_shdri4(lua_State* L) {
    return send_ints<4>(
        L, set_uniform_4iv, [](const std::string& n, const int32_t* v) { set_uniform_4i(n, v[0], v[1], v[2], v[3]); });
}

int l_shdrsrf(lua_State* L) {
    bind_surface_sampler(arg_string(L, 1), arg_string(L, 2));
    return 0;
}
