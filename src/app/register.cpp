// The one routine that installs the engine globals, in their fixed order.
//
// The order matters: the wrapper snippets capture the globals registered
// before them. A global whose module is not built yet has a null function
// here and is simply absent; its place in the order is kept.
#include "app/register.h"

#include "app/sequences_lua.h"
#include "audio/audio_lua.h"
#include "core/log_lua.h"
#include "core/memory_chunks_lua.h"
#include "core/random_lua.h"
#include "core/system_lua.h"
#include "core/time_lua.h"
#include "display/present_lua.h"
#include "display/screenshots_lua.h"
#include "display/shader_uniforms_lua.h"
#include "display/shader_window_lua.h"
#include "display/window_settings_lua.h"
#include "display/windows_lua.h"
#include "files/banks_lua.h"
#include "files/dialogs_lua.h"
#include "files/file_io_lua.h"
#include "files/packed_project_lua.h"
#include "files/paths_lua.h"
#include "files/watch_lua.h"
#include "graphics/draw_state_lua.h"
#include "graphics/palettes_lua.h"
#include "graphics/pixels_lua.h"
#include "graphics/rotated_sprites_lua.h"
#include "graphics/shapes_lua.h"
#include "graphics/sprites_lua.h"
#include "graphics/surfaces_lua.h"
#include "input/controllers_lua.h"
#include "input/input_ids_lua.h"
#include "input/input_lua.h"
#include "input/labels_lua.h"
#include "input/mouse_lua.h"
#include "input/players_lua.h"
#include "input/text_input_lua.h"
#include "lua/bind.h"
#include "lua/host.h"
#include "lua/host_lua.h"
#include "lua/nesting.h"
#include "lua/prelude.h"
#include "online/discord_lua.h"
#include "online/leaderboards_lua.h"
#include "online/steam_lua.h"
#include "online/workshop_lua.h"
#include "text/text_lua.h"
#include "tools/console_lua.h"
#include "tools/export_lua.h"
#include "tools/gif_recorder_lua.h"
#include "tools/manual_lua.h"

namespace {

// One row of the table, of one of three kinds told apart by which pointers are null. A name with a
// function installs a global, a name alone only holds a place, and a snippet alone runs Lua text.
// register_lua_api tests the snippet first, so a row that held both a snippet and a function would
// run the text and never install the function.
struct RegistrationStep {
    // Null in snippet rows, so code that walks the table must test it before using it as a string.
    // list_registered_globals hands this pointer out uncopied, so it has to point at text that
    // lives as long as the program, as the literals in the table do.
    const char* name;
    lua_CFunction function;
    const char* snippet;  // a Lua text to run at this point instead of a global
};

// Rows are written through these three builders rather than as bare braces, so each kind leaves
// the right pointers null and the tests in register_lua_api and list_registered_globals can rely
// on it.
constexpr RegistrationStep global(const char* name, lua_CFunction function) { return {name, function, nullptr}; }
// Such a name is still listed by list_registered_globals, with built false, but registration
// passes over it and leaves whatever Lua already holds under that name.
constexpr RegistrationStep absent(const char* name) { return {name, nullptr, nullptr}; }
// With no name, the row stays out of both listings, and so does any new global that its text
// creates.
constexpr RegistrationStep snippet(const char* text) { return {nullptr, nullptr, text}; }

// Rows take effect from top to bottom. When print_snippet runs, "print" and "bprint_col" are
// already set but "shader" is not, so a global that a snippet needs must stand above it;
// closing_snippet comes last and sees the whole table. One function may serve two names, as l_t
// does for "t" and "time". A name entered twice would be set twice, with the later row winning,
// and would be listed twice.
const RegistrationStep registration_order[] = {
    global("require", bound<l_require>),
    global("_o_srand", bound<l_o_srand>), global("_o_rnd", bound<l_o_rnd>), global("_o_irnd", bound<l_o_irnd>),
    global("fpslimit", bound<l_fpslimit>), global("t", bound<l_t>), global("dt", bound<l_dt>),
    global("time", bound<l_t>), global("delta", bound<l_dt>), global("fst", bound<l_fst>),
    global("sleep", bound<l_sleep>), global("freeze", bound<l_freeze>), global("fps", bound<l_fps>),
    global("aft", bound<l_aft>), global("rawtime", bound<l_rawtime>), global("ltime", bound<l_ltime>),
    global("gtime", bound<l_gtime>), global("perf", bound<l_perf>),
    global("log", bound<l_log>), global("wlog", bound<l_wlog>), global("rlog", bound<l_rlog>),
    global("logdupe", bound<l_logdupe>), global("hex", bound<l_hex>), global("assert", bound<l_assert>),
    global("abort", bound<l_abort>), global("abort_brutal", bound<l_abort_brutal>),
    global("clipboard", bound<l_clipboard>),
    global("newchk", bound<l_newchk>), global("delchk", bound<l_delchk>), global("modchk", bound<l_modchk>),
    global("chunk", bound<l_chunk>), global("chkinfo", bound<l_chkinfo>), global("wipe", bound<l_wipe>),
    global("write", bound<l_write>), global("read", bound<l_read>), global("transfer", bound<l_transfer>),
    global("memcpy", bound<l_memcpy>), global("memset", bound<l_memset>), global("memsbs", bound<l_memsbs>),
    global("peek", bound<l_peek>), global("peek2", bound<l_peek2>), global("peek4", bound<l_peek4>),
    global("poke", bound<l_poke>), global("poke2", bound<l_poke2>), global("poke4", bound<l_poke4>),
    global("camera", bound<l_camera>), global("tcamera", bound<l_tcamera>), global("clip", bound<l_clip>),
    global("color", bound<l_color>), global("pal", bound<l_pal>), global("blend", bound<l_blend>),
    global("palette", bound<l_palette>), global("rgb", bound<l_rgb>), global("hsv", bound<l_hsv>),
    global("newsrf", bound<l_newsrf>), global("delsrf", bound<l_delsrf>), global("expsrf", bound<l_expsrf>),
    global("target", bound<l_target>), global("srfname", bound<l_srfname>), global("srfmem", bound<l_srfmem>),
    global("srfsize", bound<l_srfsize>),
    global("srfshot", bound<l_srfshot>),
    global("newwin", bound<l_newwin>), global("delwin", bound<l_delwin>), global("window", bound<l_window>),
    global("flip", bound<l_flip>),
    global("winspec", bound<l_winspec>),
    global("fillp", bound<l_fillp>), global("cls", bound<l_cls>),
    global("rectfill", bound<l_rectfill>), global("rect", bound<l_rect>), global("circfill", bound<l_circfill>),
    global("circ", bound<l_circ>), global("rrectfill", bound<l_rrectfill>), global("rrect", bound<l_rrect>),
    global("ovalfill", bound<l_ovalfill>), global("oval", bound<l_oval>), global("trifill", bound<l_trifill>),
    global("tri", bound<l_tri>), global("line", bound<l_line>),
    global("pset", bound<l_pset>), global("pget", bound<l_pget>),
    global("spritesheet", bound<l_spritesheet>), global("sprgrid", bound<l_sprgrid>),
    global("palt", bound<l_palt>),
    global("sfillp", bound<l_sfillp>), global("spr", bound<l_spr>),
    global("aspr", bound<l_aspr>), global("asspr", bound<l_asspr>),
    global("sspr", bound<l_sspr>), global("sset", bound<l_sset>), global("sget", bound<l_sget>),
    global("newfnt", bound<l_newfnt>), global("delfnt", bound<l_delfnt>), global("fntalias", bound<l_fntalias>),
    global("font", bound<l_font>), global("expfnt", bound<l_expfnt>), global("fntspec", bound<l_fntspec>),
    global("psyms", bound<l_psyms>), global("strwidth", bound<l_strwidth>), global("strheight", bound<l_strheight>),
    global("print", bound<l_print>), global("print_col", bound<l_print_col>),
    global("console_print", bound<l_console_print>),
    global("bprint", bound<l_bprint>), global("bprint_col", bound<l_bprint_col>),
    snippet(print_snippet),
    global("shader", bound<l_shader>),
    global("shdrf", bound<l_shdrf>), global("shdrf2", bound<l_shdrf2>), global("shdrf3", bound<l_shdrf3>),
    global("shdrf4", bound<l_shdrf4>), global("shdri", bound<l_shdri>), global("shdri2", bound<l_shdri2>),
    global("shdri3", bound<l_shdri3>), global("shdri4", bound<l_shdri4>), global("shdrsrf", bound<l_shdrsrf>),
    global("newbnk", bound<l_newbnk>), global("delbnk", bound<l_delbnk>), global("expbnk", bound<l_expbnk>),
    global("bank", bound<l_bank>), global("bnksize", bound<l_bnksize>), global("bset", bound<l_bset>),
    global("bget", bound<l_bget>),
    global("quit", bound<l_quit>), global("quitting", bound<l_quitting>), global("controls", bound<l_controls>),
    global("defbtn", bound<l_defbtn>), global("inpnum", bound<l_inpnum>), global("btn", bound<l_btn>),
    global("btnp", bound<l_btnp>), global("btnr", bound<l_btnr>), global("btnv", bound<l_btnv>),
    global("btnclr", bound<l_btnclr>), global("allinputs", bound<l_allinputs>),
    global("usingctrlr", bound<l_usingctrlr>), global("btnlbl", bound<l_btnlbl>), global("btnlbls", bound<l_btnlbls>),
    global("txtinp", bound<l_txtinp>), global("catchtxt", bound<l_catchtxt>),
    global("catchinput", bound<l_catchinput>), global("mouse", bound<l_mouse>), global("ctrlr", bound<l_ctrlr>),
    global("rumble", bound<l_rumble>),
    global("zelto_step", bound<l_zelto_step>),
    global("export", bound<l_export>),
    global("restype", bound<l_restype>),
    global("reset", bound<l_reset>),
    global("sysbat", bound<l_sysbat>), global("syslang", bound<l_syslang>), global("config", bound<l_config>),
    global("url", bound<l_url>),
    global("load", bound<l_load>), global("run", bound<l_run>), global("stop", bound<l_stop>),
    global("step", bound<l_step>), global("resume", bound<l_resume>), global("mem", bound<l_mem>),
    global("execute", bound<l_execute>),
    global("newsfx", bound<l_newsfx>), global("newmus", bound<l_newmus>), global("delsfx", bound<l_delsfx>),
    global("delmus", bound<l_delmus>), global("sfxvol", bound<l_sfxvol>), global("musvol", bound<l_musvol>),
    global("sfxlen", bound<l_sfxlen>), global("muslen", bound<l_muslen>), global("sfx", bound<l_sfx>),
    global("music", bound<l_music>), global("nxtmusic", bound<l_nxtmusic>), global("lockaudio", bound<l_lockaudio>),
    global("unlockaudio", bound<l_unlockaudio>), global("chnlfx", bound<l_chnlfx>),
    global("chnlprog", bound<l_chnlprog>),
    global("cd", bound<l_cd>), global("ls", bound<l_ls>), global("mkdir", bound<l_mkdir>),
    global("folder", bound<l_folder>), global("desktop_path", bound<l_desktop_path>),
    global("pref_path", bound<l_pref_path>),
    global("namefind", bound<l_namefind>),
    global("file", bound<l_file>), global("encfile", bound<l_encfile>), global("afile", bound<l_afile>),
    global("rm", bound<l_rm>), global("isfile", bound<l_isfile>), global("isfolder", bound<l_isfolder>),
    global("watch", bound<l_watch>),
    global("watch_me", bound<l_watch_me>),
    global("toggle_watch", bound<l_toggle_watch>), global("unwatch", bound<l_unwatch>),
    global("askfile", bound<l_askfile>), global("close_askfile", bound<l_close_askfile>),
    snippet(watch_snippet), snippet(unwatch_snippet), snippet(askfile_snippet),
    global("newgif", bound<l_newgif>), global("gifframe", bound<l_gifframe>), global("endgif", bound<l_endgif>),
    global("giflen", bound<l_giflen>), global("gifstream", bound<l_gifstream>), global("help", bound<l_help>),
    global("man", bound<l_man>), global("changelog", bound<l_changelog>), global("mantxt", bound<l_mantxt>),
    global("steam", bound<l_steam>), global("steamws", bound<l_steamws>), global("steamlb", bound<l_steamlb>),
    global("discord", bound<l_discord>),
    snippet(closing_snippet),
};

// Prepares the state before any row of the table is installed. run_lua_string takes no state
// argument, so L has to be the state the host runs its strings in; otherwise the functions set
// here and the texts run here would land in different states.
void open_sandbox(lua_State* L) {
    // Comes first because the texts below depend on it: jit.off() needs the jit library as a
    // global.
    luaL_openlibs(L);
    // Handed to the prelude, which keeps them as locals and clears the globals.
    lua_pushcfunction(L, l_check_lua_nesting);
    lua_setglobal(L, "_check_nesting");
    lua_pushcfunction(L, l_lua_nesting_failure);
    // lua_setglobal pops the function it stores, so both pairs leave the stack as they found it.
    // Both names must be set before prelude_text runs, since the prelude picks them up from the
    // globals.
    lua_setglobal(L, "_nesting_failure");
    // Called without arguments, this turns LuaJIT's compiler off for the whole state, so the
    // prelude, the snippets and the game's code run in the interpreter.
    run_lua_string("jit.off()");
    // Runs before the table, so it can't capture engine globals at this point, and a table row
    // with the same name as something it leaves behind replaces it.
    run_lua_string(prelude_text);
    // Assigned after the prelude has run but before the table, so the snippets can already read
    // it.
    run_lua_string("IN_EXPORT = true");
}

}  // namespace

// Reached through the install_globals hook that install_engine_hooks sets. The sandbox has to be
// finished before the loop, because the rows overwrite standard globals and the snippets run
// inside the environment the prelude leaves.
void register_lua_api(lua_State* L) {
    open_sandbox(L);
    for (const RegistrationStep& step : registration_order) {
        // Must be tested before the name is used: a snippet row has a null name, which
        // lua_setglobal can't take. A row with neither snippet nor function fails both tests and
        // changes nothing.
        if (step.snippet) {
            run_lua_string(step.snippet);
        } else if (step.function) {
            lua_pushcfunction(L, step.function);
            // Replaces any global already under that name, so the engine's "require", "load",
            // "assert" and "print" take the place of Lua's own. A snippet further down may then
            // wrap or replace what is set here.
            lua_setglobal(L, step.name);
        }
    }
}

// Reads only the constant table, so it needs no Lua state and works before start-up or after
// shutdown. It tells what the table would install, not what a running state holds at the moment.
std::vector<RegisteredGlobal> list_registered_globals() {
    std::vector<RegisteredGlobal> globals;
    // Snippet rows are dropped for their null name, while a row without a function stays in with
    // built false. The "require" row, for example, gives {"require", true}.
    for (const RegistrationStep& step : registration_order)
        if (step.name) globals.push_back({step.name, step.function != nullptr});
    return globals;
}

// Filters the full listing instead of walking the table again, so both keep the same order and the
// same idea of a built global. The names are copied into strings that the caller owns.
std::vector<std::string> registered_global_names() {
    std::vector<std::string> names;
    // The returned vector is a temporary, but the range-for keeps it alive until the loop ends.
    // Inside the loop, the variable hides the builder function of the same name.
    for (const RegisteredGlobal& global : list_registered_globals())
        if (global.built) names.push_back(global.name);
    return names;
}
