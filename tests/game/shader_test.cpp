// Shader windows in a running game, on an X server of their own (Xvfb)
// with Mesa's software OpenGL: a palette-lookup shader presenting the
// screen and its overlay, the built-in uniforms, the game's own uniforms and
// bound surfaces, compile errors with their fallback, shader files, and
// screenshots through the shader compared pixel by pixel. What needs no
// OpenGL runs on the dummy driver.
#include <functional>
#include <sstream>

#include "game_harness.h"
#include "png_check.h"

namespace {

// The palette every game here installs, and the same colours as RGBA.
const char* shader_palette_lua =
    "palette({0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0x405060, 0x708090, 0xA0B0C0})\n";
// Entry i has to stay the i-th colour of shader_palette_lua: the game draws with that list, while
// the expected pixels are worked out from this one.
const uint32_t shader_palette_rgb[8] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0x405060, 0x708090, 0xA0B0C0};
// Shifts 0xRRGGBB up one byte and fills the alpha byte, so opaque(1) is 0xFF0000FF. The index
// isn't checked and must be 0 to 7.
uint32_t opaque(uint8_t index) { return shader_palette_rgb[index] << 8 | 0xFF; }

// Looks the screen (and, where the overlay's index isn't its key, the
// overlay) up in the palette.
const char* lookup_shader = R"(#version 330 core
uniform usampler2D screenData;
uniform usampler2D overlayData;
uniform vec3 palette[256];
uniform int overlayCKey;
uniform vec2 overlaySize;
in vec2 texCoord;
out vec4 outColor;
void main() {
    uint index = texture(screenData, texCoord).r;
    if (overlaySize.x > 0.0) {
        uint o = texture(overlayData, texCoord).r;
        if (int(o) != overlayCKey) index = o;
    }
    outColor = vec4(palette[index], 1.0);
}
)";

// The level-two brackets let quotes, backslashes, line breaks and "]]" through unescaped; the text
// must not contain "]==]" itself.
std::string lua_long_string(const std::string& text) { return "[==[" + text + "]==]"; }

std::string hex(uint32_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

// A test writes its script with write_game, runs it to the end with run_under_xvfb, then judges
// the log and the PNG files left behind. Nothing is checked while the game runs, so a script has
// to save a shot of a state it wants examined before changing it, and has to end by itself, by
// stop() or by an error.
class ShaderGame : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (!xvfb_available()) GTEST_SKIP() << "Xvfb, xdotool or python3 is not installed";
    }

    // The game's main script: the palette, the shader text as `src`, then the code.
    void write_game(const std::string& code, const char* shader = lookup_shader) {
        // All of it is one Lua chunk, so `src` is a local that the functions in `code` can still
        // use later, and palette() has run before the first newwin of the code.
        write_main(std::string(shader_palette_lua) + "local src = " + lua_long_string(shader) + "\n" + code);
    }

    // An RGBA PNG the game saved, checked pixel by pixel against `expected`.
    void expect_rgba_shot(const std::string& file, unsigned width, unsigned height,
                          const std::function<uint32_t(unsigned, unsigned)>& expected) {
        SCOPED_TRACE(file);
        // The ASSERTs leave this helper alone, not the calling test, so a missing or unreadable
        // shot doesn't keep the later shots from being checked.
        ASSERT_TRUE(file_exists(file)) << file << " was not written";
        const StoredPng png = read_stored_png(read_file(file));
        ASSERT_EQ(png.error, 0u) << lodepng_error_text(png.error);
        EXPECT_EQ(png.colour_type, LCT_RGBA);
        EXPECT_EQ(png.bit_depth, 8u);
        ASSERT_EQ(png.width, width);
        ASSERT_EQ(png.height, height);
        // Counts all the pixels that differ but describes the first eight, so a wholly wrong
        // picture doesn't flood the report; the total is given at the end.
        int wrong = 0;
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                if (png.rgba(x, y) != expected(x, y) && ++wrong <= 8)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") got " << hex(png.rgba(x, y)) << " want "
                                  << hex(expected(x, y));
        EXPECT_EQ(wrong, 0) << "pixels that differ";
    }

    static std::vector<std::string> lines_starting(const GameRun& r, const std::string& start) {
        std::vector<std::string> found;
        for (const std::string& line : lines_of(r.log))
            if (line.starts_with(start)) found.push_back(line);
        return found;
    }

    // Lets other " !! " warnings pass, such as the one for a uniform the shader doesn't declare.
    // Tests that provoke an ERR line or a failed compile make their own checks instead.
    static void expect_clean_run(const GameRun& r) {
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(lines_starting(r, " !! OpenGL error"), std::vector<std::string>{});
        EXPECT_EQ(lines_starting(r, "ERR "), std::vector<std::string>{});
    }
};

// The 8 × 4 screen at scale 2 gives a 16 × 8 window. Frame 2 saves the plain screen at the
// window's size and at an odd one, then sets the overlay; frame 3 saves it with the overlay, then
// with 'other' as the target, which the shot shows in place of the screen.
TEST_F(ShaderGame, PaletteLookupShaderShowsTheScreenAndOverlayInShots) {
    write_game(R"(
local frame = 0
function _init()
  log('made ' .. tostr(newwin('main', 8, 4, 2, 'resize', 'intscale', src)))
  cls(1) pset(0, 0, 2) pset(7, 3, 3) pset(3, 1, 4) pset(4, 2, 7)
  pal(4, 5, true)
  newsrf('ov', 4, 2) target('ov') cls(0) pset(1, 0, 6)
  newsrf('other', 8, 4) target('other') cls(3) pset(2, 2, 2)
  target()
end
function _update()
  frame = frame + 1
  if frame == 2 then
    srfshot('full', 16, 8, true)
    srfshot('wide.png', 21, 11, true)
    winspec('overlay', 'ov', 0)
  elseif frame == 3 then
    srfshot('over', 16, 8, true)
    target('other')
    srfshot('other', 16, 8, true)
    stop()
  end
end
function _draw() end
)");
    const GameRun r = run_under_xvfb();
    expect_clean_run(r);
    EXPECT_TRUE(lines_in_order(lines_of(r.log),
                               {"  . Created OpenGL window with version 3.0.", "  . Created new window 'main'.",
                                "  . made true", "  . Saved srfshot at full.png", "  . Saved srfshot at wide.png",
                                "  . Set ov as overlay surface for main", "  . Saved srfshot at over.png",
                                "  . Saved srfshot at other.png"}));

    auto screen = [](unsigned x, unsigned y) -> uint8_t {
        if (x == 0 && y == 0) return 2;
        if (x == 7 && y == 3) return 3;
        if (x == 3 && y == 1) return 5;  // 4 through the screen palette map
        if (x == 4 && y == 2) return 7;
        return 1;
    };
    expect_rgba_shot("full.png", 16, 8, [&](unsigned x, unsigned y) { return opaque(screen(x / 2, y / 2)); });
    // intscale k = 2: 16 × 8 at x = 2; the odd spare row goes to the top.
    expect_rgba_shot("wide.png", 21, 11, [&](unsigned x, unsigned y) {
        // Both 21 / 8 and 11 / 4 round down to 2. Five columns are left over, 2 on the left and 3
        // on the right, and three rows, 2 above and 1 below; that border is opaque black.
        if (x < 2 || x >= 18 || y < 2 || y >= 10) return 0x000000FFu;
        return opaque(screen((x - 2) / 2, (y - 2) / 2));
    });
    // The 4 × 2 overlay covers the screen's area: its pixel (1, 0) is a 4 × 4 block.
    auto overlaid = [](unsigned x, unsigned y, uint32_t below) {
        // Surface 'ov' was cleared to 0, which is also the key given to winspec, so lookup_shader
        // lets the screen through except at its one pixel of colour 6.
        return x >= 4 && x < 8 && y < 4 ? opaque(6) : below;
    };
    expect_rgba_shot("over.png", 16, 8,
                     [&](unsigned x, unsigned y) { return overlaid(x, y, opaque(screen(x / 2, y / 2))); });
    expect_rgba_shot("other.png", 16, 8, [&](unsigned x, unsigned y) {
        return overlaid(x, y, opaque(x / 2 == 2 && y / 2 == 2 ? 2 : 3));
    });
}

// A failed save is a warning, not an error: the script carries on past srfshot, logs, and ends
// with status 0. The reason after the path's colon is left unchecked, but the warning must come
// before 'went on'.
TEST_F(ShaderGame, AShotThatCannotBeWrittenIsAWarningNotSaved) {
    write_game(R"(
local frame = 0
function _init() newwin('main', 8, 4, 2, 'resize', 'intscale', src) end
function _update()
  frame = frame + 1
  if frame == 2 then
    srfshot('no_such_folder/shot', 16, 8, true)
    log('went on')
    stop()
  end
end
)");
    const GameRun r = run_under_xvfb();
    expect_clean_run(r);
    EXPECT_EQ(lines_starting(r, "  . Saved srfshot"), std::vector<std::string>{});
    const std::vector<std::string> warnings = lines_starting(r, " !! Couldn't save srfshot");
    ASSERT_EQ(warnings.size(), 1u) << r.log;
    EXPECT_TRUE(warnings[0].starts_with(" !! Couldn't save srfshot at no_such_folder/shot.png: ")) << warnings[0];
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {warnings[0], "  . went on"}));
}

// The shader turns uniform values into colour bytes, so a 2 × 1 shot carries them all. After the
// changes in frame 2 the script waits until _window_resize has reported 40 x 20, and then one
// frame more, before the second shot. If the event doesn't come, it logs that and stops once t()
// passes 200, and after.png is missing.
TEST_F(ShaderGame, BuiltInUniformsFollowTheScreenTheOverlayAndTheWindow) {
    write_game(R"(
local frame, resized, shot = 0, nil, nil
function _window_resize(name, w, h) resized = w .. 'x' .. h end
function _init()
  newwin('main', 10, 6, 3, 'resize', 'stretch', src)
  newsrf('ov', 7, 5)
end
function _update()
  frame = frame + 1
  if frame == 2 then
    srfshot('before', 2, 1, true)
    winspec('overlay', 'ov', 9)
    winspec('screen', 12, 7)
    winspec('lay', 0, 0, 40, 20)
  elseif frame > 2 and resized == '40x20' and not shot then
    shot = frame
  elseif shot and frame == shot + 1 then
    srfshot('after', 2, 1, true)
    stop()
  elseif t() > 200 then
    log('no resize event: ' .. tostr(resized))
    stop()
  end
end
function _draw() end
)",
               R"(#version 130
uniform vec2 screenSize;
uniform vec2 realSize;
uniform vec2 overlaySize;
uniform int overlayCKey;
uniform float time;
in vec2 texCoord;
out vec4 outColor;
void main() {
    if (texCoord.x < 0.5) outColor = vec4(screenSize / 255.0, realSize / 255.0);
    else outColor = vec4(overlaySize / 255.0, float(overlayCKey) / 255.0, time > 0.0 ? 1.0 : 0.0);
}
)");
    const GameRun r = run_under_xvfb();
    expect_clean_run(r);
    // Left: screen width, height, window width, height; right: overlay
    // width, height, key, and whether time runs.
    expect_rgba_shot("before.png", 2, 1, [](unsigned x, unsigned) { return x == 0 ? 0x0A061E12u : 0x000000FFu; });
    // The first shot reads 0x0A061E12 as 10, 6, 30, 18: a 10 × 6 screen at scale 3, and with no
    // overlay its size and key are 0. Here the bytes are 12, 7, 40, 20 on the left, then 7, 5, 9
    // for the overlay and its key, and FF since time is above 0.
    expect_rgba_shot("after.png", 2, 1, [](unsigned x, unsigned) { return x == 0 ? 0x0C072814u : 0x070509FFu; });
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . main", "  . 40", "  . 20"}))
        << "the resize reached _window_resize";
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . Set ov as overlay surface for main"}));
}

// The palette reaches a new shader window before it is first presented: a
// shot taken right after newwin shows the screen's colours, not colour 0.
TEST_F(ShaderGame, ShotBeforeTheFirstPresentShowsThePalette) {
    write_game(R"(
function _init()
  newwin('main', 4, 2, 1, 'fixed', 'stretch', src)
  cls(1) pset(0, 0, 2) pset(3, 1, 7)
  srfshot('early', 4, 2, true)
  stop()
end
function _draw() end
)");
    const GameRun r = run_under_xvfb();
    expect_clean_run(r);
    expect_rgba_shot("early.png", 4, 2, [](unsigned x, unsigned y) {
        if (x == 0 && y == 0) return opaque(2);
        if (x == 3 && y == 1) return opaque(7);
        return opaque(1);
    });
}

// The setters run once in _init and the shot comes in frame 2, so the values have to last until
// then. Column x of the 4 × 1 shot shows one group of uniforms; 128 is added to the integers so
// that negative ones fit in a colour byte.
TEST_F(ShaderGame, GameUniformsReachTheProgram) {
    write_game(R"(
local frame = 0
function _init()
  newwin('main', 4, 1, 1, 'fixed', 'stretch', src)
  shdri('iv', -1.5)
  shdri('ia', {-1.5, 3.7})
  shdrf4('f4', {0, 0, 0, 0, 10 / 255, 20 / 255, 30 / 255, 40 / 255, 99, 99})
  shdrf('f', 50 / 255)
  shdri3('i3', 1.9, -0.5, 7)
  shdrf('g', 0.5)
  shdrf('g')
  shdrf2('v2', 60 / 255, 70 / 255)
  shdrf('nothere', 1)
  shdrf('nothere', 2)
end
function _update()
  frame = frame + 1
  if frame == 2 then srfshot('uniforms', 4, 1, true) stop() end
end
function _draw() end
)",
               R"(#version 330
uniform usampler2D screenData;
uniform int iv;
uniform int ia[2];
uniform vec4 f4[2];
uniform float f;
uniform ivec3 i3;
uniform float g;
uniform vec2 v2;
in vec2 texCoord;
out vec4 outColor;
void main() {
    int column = int(texCoord.x * 4.0);
    if (column == 0) outColor = vec4(float(iv + 128), float(ia[0] + 128), float(ia[1] + 128), 255.0) / 255.0;
    else if (column == 1) outColor = f4[1] + f4[0];
    else if (column == 2) outColor = vec4(f * 255.0, float(i3.x + 128), float(i3.y + 128), float(i3.z + 128)) / 255.0;
    else outColor = vec4(g, v2, 1.0);
}
)");
    const GameRun r = run_under_xvfb();
    expect_clean_run(r);
    // Plain integers are floored (-1.5 -> -2), table ones cut toward zero
    // (-1.5 -> -1); shdrf4 with 10 numbers sends two vec4; shdrf without a
    // value sends 0.
    const uint32_t want[4] = {0x7E7F83FFu, 0x0A141E28u, 0x32817F87u, 0x003C46FFu};
    expect_rgba_shot("uniforms.png", 4, 1, [&](unsigned x, unsigned) { return want[x]; });
    EXPECT_EQ(lines_starting(r, " !! Couldn't find 'nothere' uniform in shader."),
              std::vector<std::string>{" !! Couldn't find 'nothere' uniform in shader."})
        << "a missing name is reported once per program";
    // This shader has no `time` either, and the script doesn't set it: the absence of the built-in
    // uniform is reported once, though more than one frame ran.
    EXPECT_EQ(lines_starting(r, " !! Couldn't find 'time' uniform in shader.").size(), 1u);
}

// Four shots follow the bindings: as bound, after 'pic' is repainted, after shader() replaces the
// program, and after binding again. Binding a surface that doesn't exist logs no ERR line and
// leaves 'extra' as it was, which the first shot confirms.
TEST_F(ShaderGame, BoundSurfacesAreCopiesAndAReplacedShaderDropsThem) {
    // The left half shows the surface bound to "extra", the right half the
    // one bound to "extra2".
    const std::string shader = R"(#version 330 core
uniform usampler2D screenData;
uniform usampler2D extra;
uniform usampler2D extra2;
uniform vec3 palette[256];
in vec2 texCoord;
out vec4 outColor;
void main() {
    uint index = texCoord.x < 0.5 ? texture(extra, texCoord).r : texture(extra2, texCoord).r;
    outColor = vec4(palette[index], 1.0);
}
)";
    write_game(R"(
local frame = 0
function _init()
  newwin('main', 4, 4, 1, 'fixed', 'stretch', src)
  cls(7)
  newsrf('pic', 2, 2) target('pic') pset(0, 0, 1) pset(1, 0, 2) pset(0, 1, 3) pset(1, 1, 4)
  newsrf('pic2', 1, 1) target('pic2') cls(6)
  target()
  shdrsrf('extra', 'pic')
  shdrsrf('extra2', 'pic2')
  shdrsrf('extra', 'no such surface')
end
function _update()
  frame = frame + 1
  if frame == 2 then
    srfshot('bound', 4, 4, true)
    target('pic') cls(5) target()
    srfshot('copy', 4, 4, true)
    shader(src)
  elseif frame == 3 then
    srfshot('dropped', 4, 4, true)
    shdrsrf('extra', 'pic')
    shdrsrf('extra2', 'pic2')
    srfshot('rebound', 4, 4, true)
    stop()
  end
end
function _draw() end
)",
               shader.c_str());
    const GameRun r = run_under_xvfb();
    expect_clean_run(r);
    // texCoord runs over the whole window, so the left half samples the left column of 'pic'
    // alone: rows 0 and 1 give 1 + 2 * 0 = 1, rows 2 and 3 give 3. The same function serves
    // copy.png, as clearing 'pic' to 5 must not reach the bound copy.
    auto pic = [](unsigned x, unsigned y) { return x < 2 ? opaque(uint8_t(1 + 2 * (y / 2))) : opaque(6); };
    expect_rgba_shot("bound.png", 4, 4, pic);
    expect_rgba_shot("copy.png", 4, 4, pic);
    // The relinked program's samplers read unit 0 again: the screen.
    expect_rgba_shot("dropped.png", 4, 4, [](unsigned, unsigned) { return opaque(7); });
    // Bound again right before the shot, and the shot keeps them bound.
    expect_rgba_shot("rebound.png", 4, 4, [](unsigned x, unsigned) { return x < 2 ? opaque(5) : opaque(6); });
}

// Moves back and forth between the two ways of drawing: a bad shader at newwin leaves a renderer
// window, a good one turns it into a shader window, and a bad one undoes that. A change asked for
// in one frame is examined by a shot in the next.
TEST_F(ShaderGame, CompileErrorsFallBackToTheRenderer) {
    write_game(R"(
local frame = 0
function _init()
  log('made ' .. tostr(newwin('main', 8, 4, 2, 'resize', 'intscale', 'void main() { nonsense }')))
  cls(2)
end
function _update()
  frame = frame + 1
  if frame == 2 then
    srfshot('renderer', 16, 8, true)
    shader(src)
  elseif frame == 3 then
    srfshot('shaded', 16, 8, true)
    log('replacing')
    shader('#version 330 core\nout vec4 outColor;\nvoid main() { outColor = nonsense; }\n')
  elseif frame == 4 then
    srfshot('back', 16, 8, true)
    shader('')
    shader()
    stop()
  end
end
function _draw() end
)");
    // The checks of expect_clean_run are partly repeated here, because a failed compile may log "
    // !! OpenGL error" lines, which that helper refuses.
    const GameRun r = run_under_xvfb();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_EQ(lines_starting(r, "ERR "), std::vector<std::string>{});
    const std::vector<std::string> compile_errors = lines_starting(r, " !! Error while compiling fragment shader: ");
    ASSERT_EQ(compile_errors.size(), 2u) << r.log;
    // Putting both compile errors into the expected list ties the first to newwin and the second
    // to the call after 'replacing'. 'made true' shows that newwin still succeeds without its
    // shader.
    EXPECT_TRUE(lines_in_order(
        lines, {compile_errors[0], " !! Error while creating window with OpenGL shader, going back to SDL rendering instead.",
                " !! Error while creating window with OpenGL shader, resorting to SDL rendering instead.",
                "  . Created new window 'main'.", "  . made true", "  . Saved srfshot at renderer.png",
                "  . Saved srfshot at shaded.png", "  . replacing", compile_errors[1],
                " !! Going back to SDL rendering.", "  . Saved srfshot at back.png",
                " !! Invalid shader code, aborting shader change."}));
    // Each compile error is followed by GL's errors or by the note that
    // there were none (the compiler's log may end in a line break).
    for (const std::string& error : compile_errors) {
        int next = find_line(lines, error) + 1;
        while (next < int(lines.size()) && lines[next].empty()) ++next;
        ASSERT_LT(next, int(lines.size()));
        EXPECT_TRUE(lines[next] == " !! OpenGL did not report any specific error." ||
                    lines[next].starts_with(" !! OpenGL error: "))
            << lines[next];
    }

    // On the renderer path the shot is indexed; through the shader it is RGBA.
    const StoredPng renderer = read_stored_png(read_file("renderer.png"));
    ASSERT_EQ(renderer.error, 0u);
    EXPECT_EQ(renderer.colour_type, LCT_PALETTE);
    EXPECT_EQ(renderer.index(5, 5), 2);
    expect_rgba_shot("shaded.png", 16, 8, [](unsigned, unsigned) { return opaque(2); });
    const StoredPng back = read_stored_png(read_file("back.png"));
    ASSERT_EQ(back.error, 0u);
    EXPECT_EQ(back.colour_type, LCT_PALETTE);
}

// Both newwin and shader() are given a file name here instead of shader text. Unlike the empty or
// broken text in the test before, a missing file is an error that stops the game, which is how
// this script ends: it has no stop().
TEST_F(ShaderGame, ShaderFileAlwaysOnTopAndRemoval) {
    write_file("fx.shader", lookup_shader);
    write_game(R"(
local frame = 0
function _init()
  log('made ' .. tostr(newwin('main', 4, 2, 2, 'resize', 'intscale', 'fx.shader')))
  cls(3)
end
function _update()
  frame = frame + 1
  if frame == 2 then
    winspec('top', true)
    log('top ' .. tostr(winspec('top')))
  elseif frame == 3 then
    srfshot('top', 8, 4, true)
    shader()
  elseif frame == 4 then
    srfshot('plain', 8, 4, true)
    shader('missing.shader')
    log('not reached')
  end
end
function _draw() end
)");
    const GameRun r = run_under_xvfb();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(lines_starting(r, " !! OpenGL error"), std::vector<std::string>{});
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . Loading fx.shader", "  . Created OpenGL window with version 3.0.",
                                                 "  . made true", "  . top true", "  . Saved srfshot at top.png",
                                                 "  . Saved srfshot at plain.png",
                                                 "ERR Could not load shader 'missing.shader'."}));
    EXPECT_EQ(find_line(lines_of(r.log), "  . not reached"), -1);
    // The window rebuilt on top keeps its shader.
    expect_rgba_shot("top.png", 8, 4, [](unsigned, unsigned) { return opaque(3); });
    const StoredPng plain = read_stored_png(read_file("plain.png"));
    ASSERT_EQ(plain.error, 0u);
    EXPECT_EQ(plain.colour_type, LCT_PALETTE) << "shader() with no argument went back to the renderer";
}

TEST_F(ShaderGame, AShaderWindowOfNoSizeIsRefusedBeforeTheOldOneGoes) {
    const struct Case {
        const char* size;
        const char* error;
    } cases[] = {
        {"0, 4", "ERR Could not create window: width and height cannot be 0."},
        {"8, -4", "ERR Could not create window: width and height cannot be negative."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The first newwin succeeds and the second reuses the name 'main', so it would replace
        // that window; c.size goes in as the text of the width and height arguments.
        write_game(std::string("newwin('main', 8, 4, 2, 'resize', 'intscale', src)\n") + "newwin('main', " + c.size +
                   ", 2, 'resize', 'intscale', src)\n");
        const GameRun r = run_under_xvfb();
        const std::vector<std::string> lines = lines_of(r.log);
        const int error = find_line(lines, c.error);
        ASSERT_GE(error, 0) << r.log;
        const int deleted = find_line(lines, "  . Deleting window 'main'.");
        // find_line gives the first match or -1, so this fails both when the old window goes
        // before the error and when no deletion is logged.
        EXPECT_GT(deleted, error) << "the old window is deleted only at shutdown";
    }
}

// What needs no OpenGL: the dummy driver.
TEST_F(GameTest, ShaderCallsWithoutAShaderWindowDoNothingOrReport) {
    write_main(R"(
function _init()
  shader('void main() {}')
  log('after no window')
end
)");
    GameRun r = run();
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"ERR No active window."}));
    EXPECT_EQ(find_line(lines_of(r.log), "  . after no window"), -1) << "the error stops the game";

    write_main(R"(
function _init()
  newwin('main', 8, 4)
  log('setters')
  shdrf('a', 1) shdrf2('a', 1, 2) shdri4('b', {1, 2, 3, 4}) shdrsrf('s', 'main_screen')
  shader()
  log('done')
  stop()
end
)");
    r = run();
    EXPECT_EQ(r.exit_status, 0);
    const std::vector<std::string> lines = lines_of(r.log);
    const int from = find_line(lines, "  . setters"), to = find_line(lines, "  . done");
    ASSERT_GE(from, 0) << r.log;
    // Adjacent lines mean that nothing was logged between them, not even a missing-uniform
    // warning, by the setters or by shader() without arguments.
    EXPECT_EQ(to, from + 1) << "setters on a renderer window write nothing";
}

}  // namespace
