// The parts of the shader path that need no OpenGL context: the version
// fix applied to every shader text, the viewport of each screen mode, and
// the names OpenGL errors are reported with.
#include <gtest/gtest.h>

#include "display/shader_window.h"

namespace {

TEST(ShaderText, VersionLineBecomes130) {
    const struct Case {
        const char* text;
        const char* fixed;
    } cases[] = {
        {"void main() {}", "#version 130\nvoid main() {}"},
        {"#version 330 core\nout vec4 c;", "#version 130\nout vec4 c;"},
        {"#version 330 compatibility\nx", "#version 130\nx"},
        {"#version 100\nx", "#version 130\nx"},
        {"#version 130\nx", "#version 130\nx"},
        // A fourth digit stays, and no profile word follows it here.
        {"#version 4500\nx", "#version 1300\nx"},
        // Fewer than three characters left: only those are replaced.
        {"#version 4", "#version 130"},
        // The first digit after "#version", wherever it is.
        {"#version\n// 220 lines\n", "#version\n// 130 lines\n"},
        {"#version core\nvoid main() {}", "#version core\nvoid main() {}"},
        // Only a profile word right after the number on its line is dropped.
        {"#version 330\ncore();", "#version 130\ncore();"},
        {"#version 330 es\n", "#version 130\n"},
        {"#version 330 foo\n", "#version 130 foo\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(fix_glsl_version(c.text), c.fixed) << c.text;
}

TEST(ShaderViewport, EachScreenModePlacesTheScreen) {
    const struct Case {
        const char* what;
        ScreenMode mode;
        int32_t pw, ph, sw, sh;
        double sx, sy;
        GlViewport want;
    } cases[] = {
        {"stretch fills", ScreenMode::stretch, 300, 200, 16, 9, 1, 1, {0, 0, 300, 200}},
        {"none fills", ScreenMode::none, 300, 200, 16, 9, 1, 1, {0, 0, 300, 200}},
        {"intscale", ScreenMode::intscale, 330, 200, 16, 9, 1, 1, {5, 10, 320, 180}},
        // An odd spare pixel goes to the right and (GL counts from the bottom) to the top.
        {"intscale odd margin", ScreenMode::intscale, 21, 11, 8, 4, 1, 1, {2, 1, 16, 8}},
        {"intscale window too small", ScreenMode::intscale, 10, 10, 16, 9, 1, 1, {5, 5, 0, 0}},
        {"scale", ScreenMode::scale, 330, 200, 16, 9, 1, 1, {0, 7, 330, 185}},
        {"fixed", ScreenMode::fixed, 100, 100, 10, 10, 3, 2, {35, 40, 30, 20}},
        // A window smaller than the scaled screen: negative, centred.
        {"fixed larger than the window", ScreenMode::fixed, 15, 15, 10, 10, 3, 3, {-8, -8, 30, 30}},
        {"resize", ScreenMode::resize, 641, 361, 320, 180, 2, 2, {0, 0, 640, 360}},
    };
    for (const Case& c : cases) {
        const GlViewport got = gl_viewport(c.mode, c.pw, c.ph, c.sw, c.sh, c.sx, c.sy);
        EXPECT_EQ(got.x, c.want.x) << c.what;
        EXPECT_EQ(got.y, c.want.y) << c.what;
        EXPECT_EQ(got.width, c.want.width) << c.what;
        EXPECT_EQ(got.height, c.want.height) << c.what;
    }
}

TEST(ShaderErrors, NamesOfTheErrorCodes) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0x0500, "invalid enum"},   {0x0501, "invalid value"},  {0x0502, "invalid operation"},
        {0x0503, "stack overflow"}, {0x0504, "stack underflow"}, {0x0505, "out of memory"},
        {0x0506, "invalid framebuffer operation"}, {0x0507, ""}, {0x1234, ""},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(gl_error_name(code), name) << std::hex << code;
}

}  // namespace
