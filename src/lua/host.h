// The Lua host: the one Lua state, the guarded call and its message handler,
// the game's run state and the stop protocol, and every road by which engine
// code enters Lua.
#pragma once

#include <lua.hpp>

#include <string>
#include <vector>

// The marker a non-crash stop raises through running Lua code.
inline constexpr const char* stop_marker = "STOP_5709_STOP";

void set_exe_args(int argc, char** argv);
void create_lua_state();
void close_lua_state();
void reset_lua_state();
lua_State* lua_host_state();

// The Lua thread whose code called the binding now running (a coroutine's
// thread when called from one); the host state outside Lua code.
lua_State* current_lua_thread();

// Engine code is inside a guarded call, so Lua code may be on the stack.
bool lua_code_running();

// Guarded call of the function below nargs arguments on top of L's stack.
// Errors (except a stop) are reported through log_error; returns the status.
int lua_pcall_guarded(lua_State* L, int nargs, int nresults);
int run_lua_string(const std::string& text);

// Pushes the global when it is a function; otherwise leaves the stack as it
// was. Safe outside Lua code even when a game's __index raises on unknown names.
bool push_global_function(lua_State* L, const char* name);

bool call_lua_global(const char* name);
bool call_lua_global_args(const char* name, const std::vector<std::string>& args);
void call_lua_event(const char* name, const std::vector<std::string>& args);
// Calls a callback that a binding keeps under a reserved global name through
// a protected call without message handler or lib_call, guarded as every
// entry into game code; a failure's message goes to the error log
// unchanged. False when the global is not a function.
bool call_reserved_global(const char* name, const std::vector<std::string>& args);

bool lua_run_status(bool* crashed);
void stop_program(bool crashed);
void stop_on_error(const std::string& text);
void resume_program();

void set_main_script(const std::string& path);
// Back to the run state of a fresh process: no main script, no game running
// or crashed. For programs that run games one after another in a process,
// as the unit tests do; the runtime's sequences never need it.
void forget_run_state();
void run_main_script();
void lua_frame();
void lua_update_draw();
int lua_memory_kb();

// Compiles a script from the packed project or the disk; true when that
// failed (Lua's message is then on top of the stack).
bool load_lua_file(lua_State* L, const std::string& path);
void require_script(lua_State* L, std::string& path, bool once);
bool load_required_file(lua_State* L, const std::string& path);
void watch_current_script();

void update_print_pattern(char16_t symbol);
void call_watch_callback(const std::string& pattern, const std::string& file, const std::string& name);
void call_askfile_callback(const std::vector<std::string>& paths);

// abort called while shutdown runs: unwinds the running Lua code back to
// its guarded call (does not return then). False outside Lua code.
bool unwind_lua_for_abort();
