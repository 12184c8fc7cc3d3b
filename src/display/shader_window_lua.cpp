// Lua binding of the shader path.
#include "display/shader_window_lua.h"

#include "display/shader_window.h"
#include "lua/args.h"

// shader(text): a ".shader" file or GLSL text for the current window;
// shader() with no argument at all goes back to the renderer.
int l_shader(lua_State* L) {
    if (arg_count(L) == 0) {
        remove_window_shader();
    } else {
        set_shader(arg_whole_text(L, 1));
    }
    return 0;
}
