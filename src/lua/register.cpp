// The one routine that installs the engine globals, in their fixed order.
//
// The order matters: the wrapper snippets capture the globals registered
// before them. A global whose module is not built yet has a null function
// here and is simply absent; its place in the order is kept.
#include "lua/register.h"

#include "core/engine.h"
#include "core/log_lua.h"
#include "core/time_lua.h"
#include "lua/bind.h"
#include "lua/host.h"
#include "lua/host_lua.h"
#include "lua/prelude.h"
#include "tools/console.h"

namespace {

// A step takes one of three shapes, told apart by which pointers are set: a snippet runs Lua text,
// a function without a snippet becomes a global, and a name alone does nothing. register_lua_api
// tests the snippet first, so name may be null there.
struct RegistrationStep {
    const char* name;
    lua_CFunction function;
    const char* snippet;  // a Lua text to run at this point instead of a global
};

// The table below is built only through these three helpers, which keeps each entry to a single
// shape.
constexpr RegistrationStep global(const char* name, lua_CFunction function) { return {name, function, nullptr}; }
// When such a function becomes available, swap absent for global in the same place, so that it
// still comes before the snippet that captures it.
constexpr RegistrationStep absent(const char* name) { return {name, nullptr, nullptr}; }
constexpr RegistrationStep snippet(const char* text) { return {nullptr, nullptr, text}; }

// Three rules bind this order. The print functions come before print_snippet, which saves them and
// clears the helper names. watch, toggle_watch, unwatch, askfile and close_askfile come before
// their three snippets for the same reason. closing_snippet stays at the end, because it calls
// init_rng, which needs t and rawtime, and copies the globals into _S. time and delta are second
// names for the functions behind t and dt.
const RegistrationStep registration_order[] = {
    global("require", bound<l_require>),
    absent("_o_srand"), absent("_o_rnd"), absent("_o_irnd"),
    global("fpslimit", bound<l_fpslimit>), global("t", bound<l_t>), global("dt", bound<l_dt>),
    global("time", bound<l_t>), global("delta", bound<l_dt>), global("fst", bound<l_fst>),
    global("sleep", bound<l_sleep>), global("freeze", bound<l_freeze>), global("fps", bound<l_fps>),
    global("aft", bound<l_aft>), global("rawtime", bound<l_rawtime>), global("ltime", bound<l_ltime>),
    global("gtime", bound<l_gtime>), global("perf", bound<l_perf>),
    global("log", bound<l_log>), global("wlog", bound<l_wlog>), global("rlog", bound<l_rlog>),
    global("logdupe", bound<l_logdupe>), global("hex", bound<l_hex>), global("assert", bound<l_assert>),
    global("abort", bound<l_abort>), global("abort_brutal", bound<l_abort_brutal>),
    global("clipboard", bound<l_clipboard>),
    absent("newchk"), absent("delchk"), absent("modchk"), absent("chunk"), absent("chkinfo"), absent("wipe"),
    absent("write"), absent("read"), absent("transfer"), absent("memcpy"), absent("memset"), absent("memsbs"),
    absent("peek"), absent("peek2"), absent("peek4"), absent("poke"), absent("poke2"), absent("poke4"),
    absent("camera"), absent("tcamera"), absent("clip"), absent("color"), absent("pal"), absent("blend"),
    absent("palette"), absent("rgb"), absent("hsv"),
    absent("newsrf"), absent("delsrf"), absent("expsrf"), absent("target"), absent("srfname"), absent("srfmem"),
    absent("srfsize"),
    absent("srfshot"),
    absent("newwin"), absent("delwin"), absent("window"),
    absent("flip"),
    absent("winspec"),
    absent("fillp"), absent("cls"),
    absent("rectfill"), absent("rect"), absent("circfill"), absent("circ"), absent("rrectfill"), absent("rrect"),
    absent("ovalfill"), absent("oval"), absent("trifill"), absent("tri"), absent("line"),
    absent("pset"), absent("pget"),
    absent("spritesheet"), absent("sprgrid"),
    absent("palt"),
    absent("sfillp"), absent("spr"),
    absent("aspr"), absent("asspr"),
    absent("sspr"), absent("sset"), absent("sget"),
    absent("newfnt"), absent("delfnt"), absent("fntalias"), absent("font"), absent("expfnt"), absent("fntspec"),
    absent("psyms"), absent("strwidth"), absent("strheight"), absent("print"), absent("print_col"),
    global("console_print", bound<l_console_print>),
    absent("bprint"), absent("bprint_col"),
    snippet(print_snippet),
    absent("shader"),
    absent("shdrf"), absent("shdrf2"), absent("shdrf3"), absent("shdrf4"), absent("shdri"), absent("shdri2"),
    absent("shdri3"), absent("shdri4"), absent("shdrsrf"),
    absent("newbnk"), absent("delbnk"), absent("expbnk"), absent("bank"), absent("bnksize"), absent("bset"),
    absent("bget"),
    absent("quit"), absent("quitting"), absent("controls"), absent("defbtn"), absent("inpnum"), absent("btn"),
    absent("btnp"), absent("btnr"), absent("btnv"), absent("btnclr"), absent("allinputs"), absent("usingctrlr"),
    absent("btnlbl"), absent("btnlbls"), absent("txtinp"), absent("catchtxt"), absent("catchinput"),
    absent("mouse"), absent("ctrlr"), absent("rumble"),
    global("zelto_step", bound<l_zelto_step>),
    absent("export"),
    absent("restype"),
    global("reset", bound<l_reset>),
    absent("sysbat"), absent("syslang"), absent("config"), absent("url"),
    global("load", bound<l_load>), global("run", bound<l_run>), global("stop", bound<l_stop>),
    global("step", bound<l_step>), global("resume", bound<l_resume>), global("mem", bound<l_mem>),
    global("execute", bound<l_execute>),
    absent("newsfx"), absent("newmus"), absent("delsfx"), absent("delmus"), absent("sfxvol"), absent("musvol"),
    absent("sfxlen"), absent("muslen"), absent("sfx"), absent("music"), absent("nxtmusic"), absent("lockaudio"),
    absent("unlockaudio"), absent("chnlfx"), absent("chnlprog"),
    absent("cd"), absent("ls"), absent("mkdir"), absent("folder"), absent("desktop_path"), absent("pref_path"),
    absent("namefind"),
    absent("file"), absent("encfile"), absent("afile"),
    absent("rm"), absent("isfile"), absent("isfolder"),
    absent("watch"),
    global("watch_me", bound<l_watch_me>),
    absent("toggle_watch"), absent("unwatch"),
    absent("askfile"), absent("close_askfile"),
    snippet(watch_snippet), snippet(unwatch_snippet), snippet(askfile_snippet),
    absent("newgif"), absent("gifframe"), absent("endgif"), absent("giflen"), absent("gifstream"), absent("help"),
    absent("man"), absent("changelog"), absent("mantxt"),
    absent("steam"), absent("steamws"), absent("steamlb"), absent("discord"),
    snippet(closing_snippet),
};

// Must come before any engine global is set, since the prelude's wipe would remove it. L has to be
// the state that run_lua_string works on, as that call is given only the text.
void open_sandbox(lua_State* L) {
    // The prelude reads string, table, math, coroutine, debug, bit and jit before it empties the
    // global table, so the full set has to be open by then.
    luaL_openlibs(L);
    // Without arguments this turns the JIT compiler off for the whole state, so Lua code runs in
    // the interpreter from here on.
    run_lua_string("jit.off()");
    run_lua_string(prelude_text);
    // Set after the prelude, which would have wiped it; the closing snippet later copies it into
    // _S with the other globals.
    run_lua_string("IN_EXPORT = true");
}

}  // namespace

// Expects _check_nesting and _nesting_failure to be globals of L already: the prelude saves them
// in locals in its first statement, and its wrappers call them on every guarded call.
void register_lua_api(lua_State* L) {
    open_sandbox(L);
    for (const RegistrationStep& step : registration_order) {
        if (step.snippet) {
            run_lua_string(step.snippet);
        } else if (step.function) {
            // A global set here replaces whatever the prelude put under that name. lua_setglobal
            // pops the function, so the stack is level again after each step.
            lua_pushcfunction(L, step.function);
            lua_setglobal(L, step.name);
        }
    }
}
