// The argument conventions every binding shares.
//
// Arguments are read by position; optional ones are recognised by the count
// passed. Whole numbers are floored or truncated toward zero at a fixed
// width; a number outside the width's range, or NaN, becomes the width's most
// negative value. No helper here raises a Lua error.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

inline int arg_count(lua_State* L) { return lua_gettop(L); }
inline bool arg_given(lua_State* L, int index) { return lua_gettop(L) >= index; }

inline double arg_number(lua_State* L, int index) { return lua_tonumber(L, index); }
inline bool arg_bool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// Inline, and without std::floor or std::trunc, which are library calls on
// processors without SSE4.1: a conversion is a share of every binding that
// takes numbers. Truncating needs no rounding step, since the conversion
// itself truncates and the range test gives the same answer before and after
// truncation (both ends of the range are whole numbers).
template <typename Int>
inline bool fits_width(double value) {
    // NaN fails both comparisons and lands on the most negative value too.
    constexpr double low = double(std::numeric_limits<Int>::min());
    constexpr double high = -low;  // 2^(bits-1): the first value past the top
    return value >= low && value < high;
}

template <typename Int>
inline Int to_trunc(double value) {
    return fits_width<Int>(value) ? Int(value) : std::numeric_limits<Int>::min();
}

inline int16_t to_trunc16(double value) { return to_trunc<int16_t>(value); }
inline int32_t to_trunc32(double value) { return to_trunc<int32_t>(value); }
inline int64_t to_trunc64(double value) { return to_trunc<int64_t>(value); }

inline int32_t to_floor32(double value) {
    if (!fits_width<int32_t>(value)) return INT32_MIN;
    // Truncation rounds a negative fraction up; one less is its floor, which
    // stays in range since the value is at least the range's low end. The
    // sign is tested first: most values are not negative, and their result
    // then waits on no conversion back.
    const int32_t whole = int32_t(value);
    if (value >= 0) return whole;
    return double(whole) > value ? whole - 1 : whole;
}

inline int32_t arg_floor(lua_State* L, int index) { return to_floor32(lua_tonumber(L, index)); }
inline int16_t arg_trunc16(lua_State* L, int index) { return to_trunc16(lua_tonumber(L, index)); }
inline int32_t arg_trunc32(lua_State* L, int index) { return to_trunc32(lua_tonumber(L, index)); }
inline int64_t arg_trunc64(lua_State* L, int index) { return to_trunc64(lua_tonumber(L, index)); }

// A colour argument: floored, then the low byte of a signed 16-bit integer;
// outside that width it is the most negative value, whose low byte is 0.
inline uint8_t arg_colour(lua_State* L, int index) {
    const int32_t value = arg_floor(L, index);
    return value < INT16_MIN || value > INT16_MAX ? 0 : uint8_t(value);
}

// The text of an argument: a number in its Lua text form, a string as it is
// (up to its first zero byte), anything else "".
std::string arg_string(lua_State* L, int index);
// A path argument: as arg_string, but a string is taken whole, zero bytes
// included, so that the path functions refuse a path holding one instead of
// working on the shorter path in front of it; one too long to name anything
// is bounded (bounded_path) before it is copied.
std::string arg_path(lua_State* L, int index);
// A file name or else data, told apart whole by the callee (a data string
// may be far longer than any path): as arg_path, without the bound. The
// callee bounds what it takes as a file name.
std::string arg_whole_text(lua_State* L, int index);

// arg_string without a copy of a string: a view of the Lua string (up to
// its first zero byte), valid while the argument is on the stack; a
// number's text is made in `converted`.
std::string_view arg_text_view(lua_State* L, int index, std::string& converted);

// Any value as display text: "[nil]" for nil or a missing argument,
// "[table]", "[function]" and so on for values without a text.
std::string lua_value_text(lua_State* L, int index);

// Results: a text with its length (zero bytes included), and a sequence
// table (keys 1 to n) of texts.
inline void push_text(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }
void push_text_list(lua_State* L, const std::vector<std::string>& texts);
