// The sandbox's Lua texts. The prelude empties the global table down to a
// short list of standard functions under short names and defines the
// engine's helpers in Lua; the snippets wrap engine globals once they are
// registered. The first upvalues of the print, watch and askfile wrappers
// are looked up by name from C++, so their bodies must name them first.
#include "lua/prelude.h"

// Order carries this text. The nesting wrappers replace the library entries first, so keep and the
// later _gsub pick up the guarded versions. The global table is then emptied and refilled from
// keep; from there on, helpers reach only short names such as tonum, or locals such as _floor
// saved beforehand. init_rng calls t and rawtime, so it can run only once those are registered.
// split treats sep as a set of characters and skips empty fields: "a,,b" split at "," gives a and
// b. warp returns the shortest signed step: for 350, 10, 360, (-160) % 360 is 200, less 180 gives
// 20.
const char* const prelude_text = R"lua(
-- Library functions that call back into Lua nest on the native stack, which
-- LuaJIT does not guard: each call asks the engine for room first. The
-- library function is then tail-called, so its own errors still name the
-- game's call and line.
local _check_nesting, _nesting_failure = _check_nesting, _nesting_failure
local function guarded(name, f)
  return function(...)
    _check_nesting(name)
    return f(...)
  end
end
string.gsub = guarded("sbs", string.gsub)
string.format = guarded("format", string.format)
table.sort = guarded("sort", table.sort)

local _create, _resume, _wrap, _raise, _typeof = coroutine.create, coroutine.resume, coroutine.wrap, error, type
-- A resume catches errors: a nesting failure inside it is raised again on
-- the way out instead of coming back as a result.
local function is_nesting_failure(ok, message)
  local failure = _nesting_failure()
  return not ok and failure ~= nil and message == failure
end
local function pass_resume(ok, ...)
  if is_nesting_failure(ok, (...)) then _raise((...), 0) end
  return ok, ...
end
coroutine.resume = function(co, ...)
  if _typeof(co) ~= "thread" then return _resume(co, ...) end
  _check_nesting("corout.resume")
  return pass_resume(_resume(co, ...))
end
-- wrap's function resumes through the same guard; like the library's own,
-- it raises the coroutine's error, a text with the caller's position.
local function pass_wrapped(ok, ...)
  if ok then return ... end
  if is_nesting_failure(ok, (...)) or _typeof((...)) ~= "string" then _raise((...), 0) end
  _raise((...), 2)
end
coroutine.wrap = function(f)
  if _typeof(f) ~= "function" then return _wrap(f) end
  local co = _create(f)
  return function(...)
    _check_nesting("corout.wrap")
    return pass_wrapped(_resume(co, ...))
  end
end

local keep = {
  jit = jit, corout = coroutine, _G = _G,
  ipairs = ipairs, pairs = pairs, type = type, unpack = unpack, pack = pack, error = error,
  traceback = debug.traceback, getfenv = getfenv, setfenv = setfenv,
  add = table.insert, deli = table.remove, concat = table.concat, sort = table.sort,
  getmetatable = getmetatable, setmetatable = setmetatable, rawset = rawset, rawget = rawget,
  chr = string.char, sub = string.sub, tostr = tostring, tonum = tonumber, find = string.find,
  match = string.match, sbs = string.gsub, format = string.format,
  bnot = bit.bnot, band = bit.band, bor = bit.bor, bxor = bit.bxor, shl = bit.lshift, shr = bit.arshift,
  lshr = bit.rshift, rotl = bit.rol, rotr = bit.ror,
  abs = math.abs, flr = math.floor, sqrt = math.sqrt, max = math.max, min = math.min,
  expn = math.exp, loga = math.log,
}

local _byte, _insert, _getinfo, _gmatch, _gsub, _bit = string.byte, table.insert, debug.getinfo,
  string.gmatch, string.gsub, bit
local _error, _tostring, _pairs, _floor, _abs, _select = error, tostring, pairs, math.floor, math.abs, select

local G = getfenv(0)
local names = {}
for k in _pairs(G) do names[#names + 1] = k end
for i = 1, #names do G[names[i]] = nil end
for k, v in _pairs(keep) do G[k] = v end

local function caller_name()
  local info = _getinfo(3, "n")
  return _tostring(info and info.name or "?")
end

local function numor(a, d)
  local n = tonum(a)
  if n == nil then return d end
  return n
end

function argtype(a, n, typ)
  if type(a) ~= typ then
    _error("bad argument #" .. n .. " to '" .. caller_name() .. "' (" .. typ .. " expected, got " .. type(a) .. ")", 3)
  end
end

local function neednum(a, n)
  local v = tonum(a)
  if v == nil then
    _error("bad argument #" .. n .. " to '" .. caller_name() .. "' (number expected, got " .. type(a) .. ")", 3)
  end
  return v
end

function add(ar, v, i)
  argtype(ar, 1, "table")
  if i then _insert(ar, neednum(i, 3), v) else _insert(ar, v) end
end

function del(ar, v)
  argtype(ar, 1, "table")
  for i, x in ipairs(ar) do
    if x == v then deli(ar, i) return end
  end
end

function all(ar)
  argtype(ar, 1, "table")
  local i, last = 0, nil
  return function()
    -- Stay on the index when the element returned last was deleted.
    if i == 0 or ar[i] == last then i = i + 1 end
    last = ar[i]
    return last
  end
end

function foreach(tbl, foo)
  argtype(tbl, 1, "table")
  argtype(foo, 2, "function")
  for v in all(tbl) do foo(v) end
end

function split(str, sep)
  argtype(str, 1, "string")
  argtype(sep, 2, "string")
  local result = {}
  if sep == "" then
    if str ~= "" then result[1] = str end
    return result
  end
  local escaped = _gsub(sep, "[%(%)%.%%%+%-%*%?%[%]%^%$]", "%%%0")
  for field in _gmatch(str, "[^" .. escaped .. "]+") do result[#result + 1] = field end
  return result
end

function ord(str, i)
  return _byte(str, i)
end

local function atan_approx(a)
  local b = _abs(a)
  return 0.125 * a - a * (b - 1) * (0.03894521457 + 0.01055197272 * b)
end

function atan2(x, y)
  x, y = numor(x, 0), numor(y, 0)
  if x == 0 and y == 0 then return 0 end
  if x >= 0 then
    if y >= 0 then
      if y < x then return atan_approx(y / x) end
      return 0.25 - atan_approx(x / y)
    end
    if -y < x then return atan_approx(y / x) end
    return -0.25 - atan_approx(x / y)
  end
  if y >= 0 then
    if y < -x then return atan_approx(y / x) + 0.5 end
    return 0.25 - atan_approx(x / y)
  end
  if y > x then return atan_approx(y / x) - 0.5 end
  return -0.25 - atan_approx(x / y)
end

local function turn_cos(a)
  local p = _abs(4 * (_abs(a) % 1) - 2) - 1
  local q = p * p
  local r = 1.5707963267948965580 * p - 0.64581411791873211126 * q * p
    + 0.079239255452774770561 * q * q * p - 0.0042214643289391062808 * q * q * q * p
  if r > 1 then return 1 elseif r < -1 then return -1 end
  return r
end

function cos(a) return turn_cos(numor(a, 0)) end
function sin(a) return turn_cos(numor(a, 0) - 0.25) end

function mid(a, b, c)
  a, b, c = numor(a, 0), numor(b, 0), numor(c, 0)
  if a > b then a, b = b, a end
  if c < a then return a end
  if c > b then return b end
  return c
end

function min(a, ...)
  local r = numor(a, 0)
  for i = 1, _select("#", ...) do
    local v = _select(i, ...)
    if v == nil or v == false then break end
    v = numor(v, 0)
    if v < r then r = v end
  end
  return r
end

function max(a, ...)
  local r = numor(a, 0)
  for i = 1, _select("#", ...) do
    local v = _select(i, ...)
    if v == nil or v == false then break end
    v = numor(v, 0)
    if v > r then r = v end
  end
  return r
end

function twv(a) return _abs((numor(a, 0) % 1) - 0.5) * 4 - 1 end

function warp(a, b, n)
  a, b, n = numor(a, 0), numor(b, 0), numor(n, 1)
  return ((b - a + n * 0.5) % n) - n * 0.5
end

function sqrdist(xa, ya, xb, yb)
  xa, ya = numor(xa, 0), numor(ya, 0)
  if xb then
    local dx, dy = numor(xb, 0) - xa, numor(yb, 0) - ya
    return dx * dx + dy * dy
  end
  return xa * xa + ya * ya
end

function dist(xa, ya, xb, yb) return (sqrdist(xa, ya, xb, yb)) ^ 0.5 end

function lerp(a, b, i)
  a, b, i = numor(a, 0), numor(b, 0), numor(i, 0)
  return (1 - i) * a + i * b
end

function sqr(a) a = numor(a, 0) return a * a end
function cub(a) a = numor(a, 0) return a * a * a end
function pow(a, b) return numor(a, 0) ^ numor(b, 0) end
function round(a) return _floor(numor(a, 0) + 0.5) end
function ceil(a) return -_floor(-numor(a, 0)) end
function sgn(a) if numor(a, 0) < 0 then return -1 end return 1 end

-- Marsaglia's five-word xorshift with the multiplying output.
local tobit, bxor_, lshift, rshift, band_ = _bit.tobit, _bit.bxor, _bit.lshift, _bit.rshift, _bit.band
local Dy, Dz, Dw, Dv = tobit(362436069), tobit(521288629), tobit(88675123), tobit(886756453)
local x, y, z, w, v = tobit(123456789), Dy, Dz, Dw, Dv
local _sti, sri = 0, 0

local function _rawsrand(s)
  x = tobit(s)
  y = bxor_(Dy, bxor_(x, lshift(x, 3)))
  z = bxor_(Dz, bxor_(x, lshift(x, 5)))
  w = bxor_(Dw, bxor_(x, lshift(x, 7)))
  v = bxor_(Dv, bxor_(x, lshift(x, 11)))
end

-- The output product in 32-bit pieces: as one double it would lose its low
-- bits, and draws taken modulo small numbers would stop being random.
local function mul32(a, b)
  local alo, ahi = band_(a, 0xffff), rshift(a, 16)
  local blo, bhi = band_(b, 0xffff), rshift(b, 16)
  return tobit(alo * blo + lshift(tobit(alo * bhi + ahi * blo), 16))
end

local function _rawrnd()
  local t = bxor_(x, rshift(x, 7))
  x, y, z, w = y, z, w, v
  v = bxor_(bxor_(v, lshift(v, 6)), bxor_(t, lshift(t, 13)))
  return band_(mul32(tobit(y * 2 + 1), v), 0x7fffffff)
end

function init_rng()
  _sti = bxor_(_floor(t() * 1000), rawtime())
  srand()
end

function srand(seed)
  if seed then
    _rawsrand(numor(seed, 0))
    return
  end
  sri = sri + 1
  local s = bxor(_sti, bxor(sri, lshift(sri, 17)))
  _rawsrand(bxor(rnd(), s))
end

function rnd(n)
  if not n then return _rawrnd() end
  if type(n) == "table" then return n[(_rawrnd() % #n) + 1] end
  return _rawrnd() * 2 ^ -31 * numor(n, 1)
end

function irnd(n)
  local m = numor(n, 1)
  if m == 0 then m = 1 end
  return _floor(_rawrnd() % m)
end

_lib_init, _lib_update, _lib_draw, _lib_window_resize, _lib_window_focus = {}, {}, {}, {}, {}

function lib_call(key, ...)
  local t = G["_lib" .. key]
  if t then
    for _, f in pairs(t) do f(...) end
  end
end
)lua";

// Saves the engine's print functions in locals, then replaces the globals, so it has to run after
// they are registered. The arguments choose the route: col takes the coloured call, y alone the
// plain one, neither the console. Values after col fill the marks: print("hp &1 of &2", 8, 8, 7,
// 3, 10) prints "hp 3 of 10". A mark is one digit, so "&12" is the first value followed by a 2,
// and a mark without a value becomes "[nil]". Substitution is skipped when the first extra value
// is nil or false, or when _repptrn is cleared. The outer parentheses in substitute drop the count
// sbs also returns.
const char* const print_snippet = R"lua(
local _repptrn = "&(%d)"
local _print, _print_col, _console_print, _bprint, _bprint_col = print, print_col, console_print, bprint, bprint_col
local _typefoo = {
  ["function"] = function() return "[function]" end,
  ["nil"] = function() return "[nil]" end,
  table = function() return "[table]" end,
  boolean = function(v) if v then return "true" end return "false" end,
  number = function(v) return v end,
  string = function(v) return v end,
}

local function substitute(str, ...)
  local args = {...}
  return (sbs(str, _repptrn, function(d)
    local v = args[tonum(d)]
    return _typefoo[type(v)](v)
  end))
end

function print(str, x, y, col, ...)
  if _repptrn and (...) then str = substitute(str, ...) end
  if col then return _print_col(str, x, y, col) end
  if y then return _print(str, x, y) end
  _console_print(str)
end

function bprint(str, x, y, w, col, ...)
  if _repptrn and (...) then str = substitute(str, ...) end
  if col then return _bprint_col(str, x, y, w, col) end
  if y then return _bprint(str, x, y, w) end
end

function cprint(str, ...)
  if _repptrn and (...) then str = substitute(str, ...) end
  _console_print(str)
end

bprint_col, print_col, console_print = nil, nil, nil
)lua";

// Callbacks stay on the Lua side, in _cbs under their pattern; the engine is given just the
// pattern and the act value, 2 when left out. The bare _watch_callback() at the top of watch does
// no work, since it returns at once without a pattern, but it makes that function the first
// upvalue, so it must remain the first name used in the body. Watching a pattern again replaces
// its callback, and leaving the callback out clears it. A nil pattern passes on the engine's own
// answer, and a boolean goes to toggle_watch, which is then removed as a global and lives on in
// the local.
const char* const watch_snippet = R"lua(
local _engine_watch, _toggle_watch = watch, toggle_watch
local _cbs = {}
local function _watch_callback(ptrn, file, name)
  if not ptrn then return end
  local f = _cbs[ptrn]
  if type(f) == "function" then f(file, name) end
end

function watch(ptrn, callback, act)
  _watch_callback()
  if ptrn == nil then return _engine_watch() end
  if type(ptrn) == "boolean" then return _toggle_watch(ptrn) end
  _cbs[ptrn] = callback
  _engine_watch(ptrn, act or 2)
end

toggle_watch = nil
)lua";

// Lets one call drop several paths by making one engine call for each, in the order given. The
// loop ends at the first nil or false argument, so unwatch("a", nil, "b") drops "a" and does not
// reach "b", and a call without arguments does nothing. The engine's function is saved in a local
// before the global of the same name is redefined; without that, the wrapper would call itself. It
// returns nothing, whatever the engine call gives back.
const char* const unwatch_snippet = R"lua(
local _engine_unwatch = unwatch
function unwatch(...)
  local paths = {...}
  local i = 1
  while paths[i] do
    _engine_unwatch(paths[i])
    i = i + 1
  end
end
)lua";

// The callback foo is not passed to the engine: it is kept in _foo, the first upvalue of askfile,
// where C++ can find it by name. The assignment must therefore stay the first statement, which
// also puts the callback in place before the engine is called. There is one slot, so a second
// askfile replaces the callback of the first. Calling askfile without a function clears the slot
// and closes the dialog instead of opening one. Both engine functions are saved in locals first,
// since the global askfile is redefined and close_askfile is removed.
const char* const askfile_snippet = R"lua(
local _engine_askfile, _close_askfile = askfile, close_askfile
local _foo
function askfile(foo, typ, exts, dir, multiple, title, accept, cancel)
  _foo = foo
  if foo then return _engine_askfile(typ, exts, dir, multiple, title, accept, cancel) end
  return _close_askfile()
end

close_askfile = nil
)lua";

// Has to run last. init_rng seeds the generator from t and rawtime, which need to be registered by
// then, and is removed after its single use. The loop then copies the finished global table into
// _S, so a global added later would be missing there. The copy is shallow: replacing a global
// leaves its _S entry alone, while tables are shared between both. Names starting with "_o_" go to
// _O without those three characters, so "_o_rnd" becomes _O.rnd, and leave the global table. Since
// _S and _O exist before the loop, _S also holds both of them.
const char* const closing_snippet = R"lua(
init_rng()
init_rng = nil
_S = {}
_O = {}
local moved = {}
for k, v in pairs(_G) do
  if type(k) == "string" and sub(k, 1, 3) == "_o_" then moved[k] = v else _S[k] = v end
end
for k, v in pairs(moved) do
  _O[sub(k, 4)] = v
  _G[k] = nil
end
)lua";
