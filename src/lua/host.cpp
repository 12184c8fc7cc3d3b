// The Lua host.
#include "lua/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/log.h"
#include "core/memory_budget.h"
#include "core/quit.h"
#include "core/time.h"
#include "files/file_io.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "files/watch.h"
#include "lua/bind.h"
#include "lua/hooks.h"
#include "lua/nesting.h"

namespace {

struct LuaHost {
    lua_State* L = nullptr;
    bool ready = false;
    bool running = false;
    bool crashed = false;
    bool in_guarded_call = false;
    // A lua_pcall of the host is in progress, so a refused allocation has
    // somewhere to unwind to; see budget_lua_alloc.
    bool heap_refusable = false;
    bool run_requested = false;
    std::string main_script;
    int exe_argc = 0;
    char** exe_argv = nullptr;
    std::vector<lua_State*> require_states;
    std::vector<std::string> running_files;
    std::set<std::string> required_once;
};

LuaHost host;
LuaHostHooks host_hooks;

// The Lua heap grows through this allocator, so a game's tables and
// strings take from the same budget as its chunks. Debian's LuaJIT (GC64
// on amd64) accepts an allocator of ours. A refusal raises Lua's memory
// error; its size and the budget left are kept for the message. Only what
// runs inside one of the host's protected calls is refused, and not while
// the state is being built: elsewhere (the engine's pushes before and after
// a call, the registry, the tables it builds) the error would end the
// process through Lua's panic, so those bytes are counted past the budget
// instead.
struct LuaHeapRefusal {
    uint64_t asked = 0;
    uint64_t left = 0;
    uint64_t budget = 0;
};
LuaHeapRefusal last_heap_refusal;

// What a block of the heap costs the process: the Lua heap is mostly small
// blocks (a closure is 40 bytes, a small table 64), and for those the
// allocator's own rounding and bookkeeping are a good part of the memory.
// glibc keeps size + 8 rounded up to 16; counting 16 on top of the rounded
// size also covers allocators with a larger header.
uint64_t heap_block_cost(size_t size) { return size ? ((uint64_t(size) + 15) & ~uint64_t(15)) + 16 : 0; }

void* budget_lua_alloc(void*, void* block, size_t old_size, size_t new_size) {
    if (!block) old_size = 0;
    const uint64_t old_cost = heap_block_cost(old_size), new_cost = heap_block_cost(new_size);
    if (new_size == 0) {
        std::free(block);
        give_back_budget(old_cost);
        return nullptr;
    }
    const uint64_t added = new_cost > old_cost ? new_cost - old_cost : 0;
    if (!take_budget_now(added)) {
        if (!host.heap_refusable || !host.ready) {
            take_budget_anyway(added);
        } else {
            last_heap_refusal = {added, memory_budget_left(), memory_budget()};
            return nullptr;
        }
    }
    void* moved = std::realloc(block, new_size);
    if (!moved) {
        give_back_budget(added);
        return nullptr;
    }
    if (new_cost < old_cost) give_back_budget(old_cost - new_cost);
    return moved;
}

// Marks whether the Lua heap may refuse while the scope lasts, and puts
// the mark back after.
struct HeapRefusal {
    bool saved;
    explicit HeapRefusal(bool refusable) : saved(host.heap_refusable) { host.heap_refusable = refusable; }
    ~HeapRefusal() { host.heap_refusable = saved; }
    HeapRefusal(const HeapRefusal&) = delete;
    HeapRefusal& operator=(const HeapRefusal&) = delete;
};

// The engine's requests may wait for the game's garbage: a full collection
// before the budget refuses one.
void collect_lua_garbage() {
    if (host.L) lua_gc(host.L, LUA_GCCOLLECT, 0);
}

// Only errors outside every protected call reach here; LuaJIT aborts after.
int lua_panic(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", text ? text : "?");
    return 0;
}

// The memory error names what was refused when the budget refused it.
std::string memory_error_text(const std::string& text) {
    if (last_heap_refusal.asked == 0) return text;
    const LuaHeapRefusal refusal = last_heap_refusal;
    last_heap_refusal = {};
    return text + ": the Lua heap asked for " + std::to_string(refusal.asked) + " bytes, over the memory budget (" +
           std::to_string(refusal.left) + " of " + std::to_string(refusal.budget) + " bytes left).";
}

// Text of an error value, read where it stands on the stack (a game's
// message may be long); values without one get a description, kept in
// `description`, instead of failing.
std::string_view error_view(lua_State* L, int index, std::string& description) {
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return {text, length};
    }
    description = std::string("(error object is a ") + luaL_typename(L, index) + " value)";
    return description;
}

std::string error_text(lua_State* L, int index) {
    std::string description;
    return std::string(error_view(L, index, description));
}

// Keeps only the game's frames of a traceback, outermost first, down to
// the frame where the error arose.
std::string filtered_frames(std::string_view message, const std::string& traceback) {
    size_t cut = 0;
    bool keep_any = true;
    const size_t first = message.find(':');
    const size_t second = first == std::string::npos ? std::string::npos : message.find(':', first + 1);
    if (second != std::string::npos) {
        const size_t at = traceback.rfind(message.substr(0, second));
        if (at == std::string::npos) keep_any = false;
        else cut = at >= 2 ? at - 2 : 0;
    }
    std::string frames;
    if (!keep_any) return frames;
    size_t search_end = traceback.size();
    while (search_end > 0) {
        const size_t newline = traceback.rfind('\n', search_end - 1);
        if (newline == std::string::npos || newline < cut) break;
        size_t line_end = traceback.find('\n', newline + 1);
        if (line_end == std::string::npos) line_end = traceback.size();
        const std::string line = traceback.substr(newline + 1, line_end - newline - 1);
        if (!(line.size() >= 4 && line.compare(0, 4, "\t[C]") == 0)) frames += line + "\n";
        if (newline == 0) break;
        search_end = newline;
    }
    return frames;
}

// table[key] as Lua code reads it, except that a metamethod that raises
// gives nil. Engine code reads globals outside any protected call, where a
// raised error has nowhere to go and LuaJIT ends the process: a game whose
// strict-mode __index raises for unknown names must not take the engine
// down when the engine asks whether it defines `_draw`.
int index_table(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

void push_field(lua_State* L, int index, const char* key) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    lua_pushstring(L, key);
    lua_rawget(L, index);
    // A present value or a table without a metatable: the raw read is the read.
    if (!lua_isnil(L, -1) || !lua_getmetatable(L, index)) return;
    lua_pop(L, 2);
    lua_pushcfunction(L, index_table);
    lua_pushvalue(L, index);
    lua_pushstring(L, key);
    int status;
    {
        HeapRefusal refusable(true);
        status = lua_pcall(L, 2, 1, 0);
    }
    if (status != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

void push_global(lua_State* L, const char* name) { push_field(L, LUA_GLOBALSINDEX, name); }

// What the report keeps of a traceback: Lua's own stays far below it (it
// leaves out the middle of a deep stack), a game's replacement may return
// any length.
constexpr size_t traceback_kept_bytes = 64 * 1024;

// The traceback for an error's report. The global `traceback` may be the
// game's own function, which runs under the memory budget like the rest of
// its code; when it fails, the engine's own traceback stands in.
std::string report_traceback(lua_State* L) {
    push_global(L, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return "";
    }
    int status;
    {
        HeapRefusal refusable(true);
        status = lua_pcall(L, 0, 1, 0);
    }
    if (status != 0) {
        // The refusal belongs to the traceback, not to the error reported.
        last_heap_refusal = {};
        lua_pop(L, 1);
        luaL_traceback(L, L, nullptr, 0);
    }
    std::string traceback;
    if (lua_isstring(L, -1)) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        traceback.assign(text, std::min(length, traceback_kept_bytes));
    }
    lua_pop(L, 1);
    return traceback;
}

int message_handler(lua_State* L) {
    // The report of an error that a full heap caused must still be made.
    HeapRefusal unrefused(false);
    std::string description;
    const std::string_view message = error_view(L, 1, description);
    if (message == stop_marker) {
        lua_pushstring(L, "STOP");
        return 1;
    }
    host.crashed = true;
    const std::string frames = filtered_frames(message, report_traceback(L));
    // Joined in the Lua heap: the message is not copied on the way.
    lua_pushlstring(L, message.data(), message.size());
    lua_pushliteral(L, "\n\nStack traceback: \n");
    lua_pushlstring(L, frames.data(), frames.size());
    lua_concat(L, 3);
    return 1;
}

// Raises a string into the running Lua code; never returns.
[[noreturn]] void raise_text(const std::string& text) {
    lua_State* L = current_lua_thread();
    lua_pushlstring(L, text.data(), text.size());
    lua_error(L);
    __builtin_unreachable();
}

int is_table(lua_State* L) {
    lua_pushboolean(L, lua_istable(L, 1));
    return 1;
}

struct StringBuffer {
    const std::string* text;
    bool done;
};

const char* string_reader(lua_State*, void* data, size_t* size) {
    auto* buffer = static_cast<StringBuffer*>(data);
    if (buffer->done) {
        *size = 0;
        return nullptr;
    }
    buffer->done = true;
    *size = buffer->text->size();
    return buffer->text->data();
}

// Pops the entry that require_script pushed, on every way out.
struct RequireEntry {
    explicit RequireEntry(lua_State* L) { host.require_states.push_back(L); }
    ~RequireEntry() { host.require_states.pop_back(); }
};

// Finds an upvalue of _S[field] by name among the first `last` upvalues and
// leaves the function and the found value pushed; false (stack unchanged)
// when there is none.
bool push_wrapper_upvalue(lua_State* L, const char* field, const char* upvalue, int last, int* index) {
    push_global(L, "_S");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    push_field(L, -1, field);
    lua_remove(L, -2);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    for (int n = 1; n <= last; ++n) {
        const char* name = lua_getupvalue(L, -1, n);
        if (!name) break;
        if (std::strcmp(name, upvalue) == 0) {
            *index = n;
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return false;
}

}  // namespace

// Pushes the global when it is a function; otherwise leaves the stack as it was.
bool push_global_function(lua_State* L, const char* name) {
    push_global(L, name);
    if (lua_isfunction(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

lua_State* current_lua_thread() { return active_lua_thread ? active_lua_thread : host.L; }

lua_State* lua_host_state() { return host.L; }

void set_lua_host_hooks(const LuaHostHooks& hooks) { host_hooks = hooks; }

bool lua_code_running() { return host.in_guarded_call; }

void set_exe_args(int argc, char** argv) {
    host.exe_argc = argc;
    host.exe_argv = argv;
}

void create_lua_state() {
    last_heap_refusal = {};
    host.L = lua_newstate(budget_lua_alloc, nullptr);
    if (host.L) {
        lua_atpanic(host.L, lua_panic);
        set_budget_reclaim(collect_lua_garbage);
    }
    if (!host.L) {
        log_error("Could not create new lua state.");
        return;
    }
    lua_pushcfunction(host.L, is_table);
    lua_setglobal(host.L, "is_table");
    if (host_hooks.install_globals) host_hooks.install_globals(host.L);
    if (host.exe_argc >= 1) {
        lua_createtable(host.L, host.exe_argc, 0);
        for (int i = 0; i < host.exe_argc; ++i) {
            lua_pushstring(host.L, host.exe_argv[i] ? host.exe_argv[i] : "");
            lua_rawseti(host.L, -2, i);
        }
        lua_setglobal(host.L, "EXE_ARGS");
    }
    host.ready = true;
}

void close_lua_state() {
    if (host.L && host.running) call_lua_global("_shutdown");
    // No collection may start in a state being closed.
    set_budget_reclaim(nullptr);
    if (host.L) lua_close(host.L);
    host.L = nullptr;
    host.running = false;
    host.ready = false;
}

void reset_lua_state() {
    close_lua_state();
    host.require_states.clear();
    host.running_files.clear();
    host.required_once.clear();
    create_lua_state();
}

namespace {

// Every error but a stop ends the run as crashed, also one after the game
// stopped, and one that no message handler saw (Lua calls none for a memory
// error). Reported outside Lua code, so nothing is raised from here.
void report_failed_call(lua_State* L, int status) {
    try {
        std::string description, with_refusal;
        std::string_view text = error_view(L, -1, description);
        if (status == LUA_ERRMEM) text = with_refusal = memory_error_text(std::string(text));
        if (text == "STOP" || text == stop_marker) return;
        host.crashed = true;
        log_error(text);
    } catch (const std::bad_alloc&) {
        // No memory left even for the report's text: Lua's own will do.
        host.crashed = true;
        size_t length = 0;
        const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
        log_error(text ? std::string_view(text, length) : std::string_view("not enough memory"));
    }
}

// The one way engine code enters game code: counted as running Lua code, so
// that a run or reset asked for inside waits for the frame's end instead of
// closing the state under the call, and a stop unwinds to here. Errors
// (except a stop) go to log_error, through the message handler's traceback
// when with_handler is set, else unchanged.
int protected_entry(lua_State* L, int nargs, int nresults, bool with_handler) {
    const bool was_guarded = host.in_guarded_call;
    if (!was_guarded) clear_lua_nesting();
    host.in_guarded_call = true;
    const int base = with_handler ? lua_gettop(L) - nargs : 0;
    if (with_handler) {
        lua_pushcfunction(L, message_handler);
        lua_insert(L, base);
    }
    int status;
    {
        LuaThreadScope scope(L);
        HeapRefusal refusable(true);
        status = lua_pcall(L, nargs, nresults, base);
    }
    if (with_handler) lua_remove(L, base);
    host.in_guarded_call = false;
    if (status != 0) {
        report_failed_call(L, status);
        lua_pop(L, 1);
    }
    host.in_guarded_call = was_guarded;
    return status;
}

}  // namespace

int lua_pcall_guarded(lua_State* L, int nargs, int nresults) { return protected_entry(L, nargs, nresults, true); }

int run_lua_string(const std::string& text) {
    lua_State* L = host.L;
    if (!L) return LUA_ERRRUN;
    // Source text only: precompiled bytecode could break out of the sandbox.
    const int status = luaL_loadbufferx(L, text.data(), text.size(), text.c_str(), "t");
    if (status != 0) {
        const std::string message = error_text(L, -1);
        lua_pop(L, 1);
        log_error(message);
        return status;
    }
    return lua_pcall_guarded(L, 0, LUA_MULTRET);
}

bool call_lua_global(const char* name) {
    lua_State* L = host.L;
    if (!L) return false;
    if (!push_global_function(L, name)) return false;
    lua_pcall_guarded(L, 0, 0);
    if (!host.L) return true;  // the call ended with the state closed
    if (push_global_function(L, "lib_call")) {
        lua_pushstring(L, name);
        lua_pcall_guarded(L, 1, 0);
    }
    return true;
}

bool call_lua_global_args(const char* name, const std::vector<std::string>& args) {
    lua_State* L = host.L;
    if (!L) return false;
    if (!push_global_function(L, name)) return false;
    for (const std::string& arg : args) lua_pushlstring(L, arg.data(), arg.size());
    lua_pcall_guarded(L, int(args.size()), 0);
    return true;
}

bool call_reserved_global(const char* name, const std::vector<std::string>& args) {
    lua_State* L = host.L;
    if (!L || !push_global_function(L, name)) return false;
    for (const std::string& arg : args) lua_pushlstring(L, arg.data(), arg.size());
    protected_entry(L, int(args.size()), 0, false);
    return true;
}

void call_lua_event(const char* name, const std::vector<std::string>& args) {
    lua_State* L = host.L;
    if (!L || !host.running) return;
    if (!push_global_function(L, name)) return;
    auto push_args = [&](bool log_them) {
        for (const std::string& arg : args) {
            if (log_them) log_info(arg);
            if (arg.empty()) lua_pushnil(L);
            else lua_pushlstring(L, arg.data(), arg.size());
        }
    };
    push_args(true);
    lua_pcall_guarded(L, int(args.size()), 0);
    if (push_global_function(L, "lib_call")) {
        lua_pushstring(L, name);
        push_args(false);
        lua_pcall_guarded(L, int(args.size()) + 1, 0);
    }
}

bool lua_run_status(bool* crashed) {
    if (crashed) *crashed = host.crashed;
    return host.running;
}

void stop_program(bool crashed) {
    if (!host.running) return;
    host.running = false;
    host.crashed = crashed;
    if (host_hooks.game_stopped) host_hooks.game_stopped();
    if (crashed) {
        duplicate_log("crash_log");
        request_quit();
        return;
    }
    request_quit();
    if (host.in_guarded_call) raise_text(stop_marker);
}

void stop_on_error(const std::string& text) {
    stop_program(true);
    if (host.in_guarded_call) raise_text(text);
}

void resume_program() {
    host.running = true;
    host.crashed = false;
    console_out("Resuming...", false);
}

void set_main_script(const std::string& path) {
    host.main_script = path;
    if (!host.main_script.ends_with(".lua")) host.main_script += ".lua";
}

void forget_run_state() {
    host.main_script.clear();
    host.running = false;
    host.crashed = false;
    host.run_requested = false;
}

void run_main_script() {
    host.run_requested = host.in_guarded_call;
    if (host.run_requested) return;
    host.running = false;
    if (host.main_script.empty()) {
        log_error("Can't run: nothing is loaded.");
        request_quit();
        return;
    }
    if (host_hooks.reset_before_run) host_hooks.reset_before_run();
    log_info("Running...");
    console_out("Running...", false);
    lua_State* L = host.L;
    if (!L) return;
    host.running_files.push_back(host.main_script);
    if (load_lua_file(L, host.main_script)) {
        const std::string message = error_text(L, -1);
        lua_pop(L, 1);
        host.running_files.pop_back();
        // A run that an error keeps from starting ends as crashed.
        host.crashed = true;
        log_error(message);
        return;
    }
    set_project(host.main_script);
    host.running = true;
    host.crashed = false;
    lua_pcall_guarded(L, 0, 0);
    host.running_files.pop_back();
    if (host.running) call_lua_global("_init");
}

void lua_frame() {
    if (host.run_requested) run_main_script();
    if (host.running) lua_update_draw();
}

void lua_update_draw() {
    const bool has_update = call_lua_global("_update");
    prof_mark("lua_update");
    const bool has_draw = call_lua_global("_draw");
    prof_mark("lua_draw");
    if (host.L && lua_gc(host.L, LUA_GCSTEP, 16)) lua_gc(host.L, LUA_GCRESTART, 0);
    if (!has_update && !has_draw) stop_program(false);
}

int lua_memory_kb() { return host.L ? lua_gc(host.L, LUA_GCCOUNT, 0) : 0; }

bool load_lua_file(lua_State* L, const std::string& path) {
    const std::string packed = read_project_file(path);
    if (!packed.empty()) {
        StringBuffer buffer{&packed, false};
        return lua_loadx(L, string_reader, &buffer, path.c_str(), "t") != 0;
    }
    std::string file = path;
    std::string extension = ".lua";
    // Probe only: a missing script is reported once, by Lua's own load
    // error naming the path, not a second time by the search.
    const std::string found = find_file_ext(file, extension, true);
    // Read as every file a game reads, not by Lua's own loader: that would
    // open the name up to its first zero byte, and wait for good on a named
    // pipe. A failure reads as Lua's own for a file it can't open.
    std::string source;
    if (const int failure = read_file_within_budget(found, source)) {
        const std::string message = "cannot open " + escape_log_text(found) + ": " + std::strerror(failure);
        lua_pushlstring(L, message.data(), message.size());
        return true;
    }
    StringBuffer buffer{&source, false};
    return lua_loadx(L, string_reader, &buffer, ("@" + found).c_str(), "t") != 0;
}

void require_script(lua_State* L, std::string& path, bool once) {
    RequireEntry entry(L);
    if (!(path.size() > 3 && path.ends_with(".lua"))) path += ".lua";
    if (once) {
        if (host.required_once.count(path)) return;
        host.required_once.insert(path);
    }
    watch_register(path, 'l', 2, false);
}

bool load_required_file(lua_State* state, const std::string& path) {
    lua_State* L = state;
    bool keep_results = true;
    if (!L && !host.require_states.empty()) L = host.require_states.back();
    if (!L) {
        L = host.L;
        keep_results = false;
    }
    if (!L) return false;
    host.running_files.push_back(path);
    if (load_lua_file(L, path)) {
        const std::string message = error_text(L, -1);
        lua_pop(L, 1);
        host.running_files.pop_back();
        log_error("require failed: " + message);
        return false;
    }
    lua_pcall_guarded(L, 0, keep_results ? LUA_MULTRET : 0);
    host.running_files.pop_back();
    return true;
}

void watch_current_script() {
    if (host.running_files.empty()) return;
    watch_register(host.running_files.back(), 'l', 0, true);
}

void update_print_pattern(char16_t symbol) {
    lua_State* L = host.L;
    if (!L) return;
    int index = 0;
    if (!push_wrapper_upvalue(L, "print", "_repptrn", 7, &index)) return;
    lua_pop(L, 1);
    if (symbol == 0) {
        lua_pushnil(L);
    } else {
        // The symbol becomes part of a Lua pattern: escape it so that '%' or
        // '.' mean themselves.
        std::string pattern;
        if (symbol < 0x80) {
            if (std::strchr("^$()%.[]*+-?", char(symbol))) pattern += '%';
            pattern += char(symbol);
        } else if (symbol < 0x800) {
            pattern += char(0xC0 | (symbol >> 6));
            pattern += char(0x80 | (symbol & 0x3F));
        } else if (symbol < 0xD800 || symbol > 0xDFFF) {
            pattern += char(0xE0 | (symbol >> 12));
            pattern += char(0x80 | ((symbol >> 6) & 0x3F));
            pattern += char(0x80 | (symbol & 0x3F));
        } else {
            lua_pop(L, 1);
            return;  // an unpaired surrogate has no UTF-8 form
        }
        pattern += "(%d)";
        lua_pushlstring(L, pattern.data(), pattern.size());
    }
    lua_setupvalue(L, -2, index);
    lua_pop(L, 1);
}

void call_watch_callback(const std::string& pattern, const std::string& file, const std::string& name) {
    lua_State* L = host.L;
    if (!L) return;
    int index = 0;
    if (!push_wrapper_upvalue(L, "watch", "_watch_callback", 4, &index)) return;
    lua_remove(L, -2);
    lua_pushlstring(L, pattern.data(), pattern.size());
    lua_pushlstring(L, file.data(), file.size());
    if (name.empty()) lua_pushnil(L);
    else lua_pushlstring(L, name.data(), name.size());
    lua_pcall_guarded(L, 3, 0);
}

void call_askfile_callback(const std::vector<std::string>& paths) {
    lua_State* L = host.L;
    if (!L) return;
    int index = 0;
    if (!push_wrapper_upvalue(L, "askfile", "_foo", 4, &index)) return;
    lua_remove(L, -2);
    for (const std::string& path : paths) lua_pushlstring(L, path.data(), path.size());
    lua_pcall_guarded(L, int(paths.size()), 0);
}

bool unwind_lua_for_abort() {
    if (!host.in_guarded_call) return false;
    raise_text(stop_marker);
}
