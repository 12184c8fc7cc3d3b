// A display test's world: the graphics fixture plus SDL's dummy video
// driver with the software renderer, so windows, textures and presented
// pixels exist without a display. Windows a test makes are deleted after it.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/quit.h"
#include "display/windows.h"
#include "graphics/palettes.h"
#include "graphics_fixture.h"
#include "input/input.h"
#include "lua/host.h"

// True when `expected` appear in `lines` in this order (others may stand between).
inline ::testing::AssertionResult lines_contain(const std::vector<std::string>& lines,
                                                const std::vector<std::string>& expected) {
    size_t at = 0;
    for (const std::string& line : expected) {
        while (at < lines.size() && lines[at] != line) ++at;
        if (at == lines.size()) {
            std::string all;
            for (const std::string& l : lines) all += "  | " + l + "\n";
            return ::testing::AssertionFailure() << "missing (in order) line \"" << line << "\" in:\n" << all;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

class DisplayTest : public GraphicsTest {
protected:
    void SetUp() override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_RENDER_DRIVER", "software", 1);
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        }
        GraphicsTest::SetUp();
    }

    void TearDown() override {
        logged([] { delete_all_windows(true); });
        set_palette(default_palette, 34);
        GraphicsTest::TearDown();
    }

    // A renderer-path window made quietly; null when creation failed.
    Window* make_window(const std::string& name, int width, int height, double scale, const std::string& wmode,
                        const std::string& smode, uint8_t persistent = 0) {
        bool made = false;
        logged([&] { made = create_window(name, width, height, scale, wmode, smode, -1, persistent); });
        return made ? find_window(name) : nullptr;
    }

    // Sets the window's size and lets the event pump hand the change over,
    // as it would after the user resized the window.
    void resize_window(Window* window, int width, int height) {
        SDL_SetWindowSize(window->sdl_window, width, height);
        pump_events();
    }

    // Runs Lua code on the engine's state (which the test made), quietly.
    void run(const std::string& code) {
        int status = 0;
        logged([&] { status = run_lua_string(code); });
        ASSERT_EQ(status, 0) << code;
    }

    // A global of the engine's state as text: "nil", "true", "false", or
    // the Lua text of a string or number.
    std::string global_text(const char* name) {
        lua_State* L = lua_host_state();
        lua_getglobal(L, name);
        std::string text = lua_isnil(L, -1)       ? "nil"
                           : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                  : lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    // The frame's event pump, window events included.
    void pump_events() {
        logged([] { input_update(); });
    }

    // What the window shows: the software renderer draws into the window's
    // surface, which is read back as ARGB.
    std::vector<uint32_t> window_pixels(Window* window, int* width, int* height) {
        std::vector<uint32_t> pixels;
        SDL_Surface* shown = SDL_GetWindowSurface(window->sdl_window);
        SDL_Surface* argb = shown ? SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (!argb) {
            ADD_FAILURE() << "no window surface: " << SDL_GetError();
            *width = *height = 0;
            return pixels;
        }
        *width = argb->w;
        *height = argb->h;
        for (int y = 0; y < argb->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
            pixels.insert(pixels.end(), row, row + argb->w);
        }
        SDL_FreeSurface(argb);
        return pixels;
    }

    // Installs a palette whose colours are easy to tell apart: entry i is
    // 0xFF000000 | (i + 1) * 0x010203 for the first 32, none of them black.
    void install_test_palette() {
        uint32_t colours[32];
        for (uint32_t i = 0; i < 32; ++i) colours[i] = (i + 1) * 0x040506u;
        set_palette(colours, 32);
    }

    static uint32_t palette_colour(uint8_t index) { return installed_palette().colors[index]; }
};
