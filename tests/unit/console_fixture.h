// A console test's world: the input fixture (SDL's dummy video driver, a
// Lua state, input started), a four-colour palette whose darkest index is 1
// and lightest 2 (so that the console's background, its text and colour 0
// of scrolled-in rows are told apart), the console's window focus under the
// test's control (the dummy driver never gives a window focus), and a
// folder for the dat "memory". The first console window of the process
// plays the boot splash, so each test opens the console once.
#pragma once

#include <SDL.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory_chunks.h"
#include "files/dat_archive.h"
#include "graphics/palettes.h"
#include "graphics/surfaces.h"
#include "input_fixture.h"
#include "text/fonts.h"
#include "text/print_effects.h"
#include "tools/console.h"
#include "tools/console_keys.h"
#include "tools/console_state.h"
#include "tools/console_window.h"

inline bool console_focus_for_tests = true;

class ConsoleTest : public InputTest {
protected:
    static constexpr uint8_t dark = 1, light = 2;

    void SetUp() override {
        InputTest::SetUp();
        const uint32_t colours[] = {0xFF808080, 0xFF000000, 0xFFFFFFFF, 0xFF2040C0};
        set_palette(colours, 4);
        // The console writes in the built-in font "console".
        logged([] {
            delete_all_fonts(false);
            select_default_font();
        });
        set_default_psyms();
        console_focus_for_tests = true;
        set_console_focus_query([](const Window*) { return console_focus_for_tests; });
    }

    void TearDown() override {
        logged([] {
            close_console();
            close_dat(console_memory_dat);
        });
        if (console_state_slot != 0) free_state(console_state_slot);
        console_state_slot = 0;
        console_history.clear();
        console_history_index = 0;
        console_input.clear();
        console_cursor = 0;
        console_key_hold.clear();
        console_last_light = 1;
        console_last_dark = 0;
        set_console_focus_query(nullptr);
        InputTest::TearDown();
    }

    // Opens the console; its log lines. The console's screen is not
    // cleared: it shows whatever its chunk held, which for a chunk made at
    // opening is whatever the heap held, and the console draws over part of
    // it only (above the logo, the gap under the notice, below the rule).
    // Opening takes up a chunk of its name that is there already, so one of
    // zero bytes, room enough for any opening's screen, makes what the
    // console leaves undrawn the same in every run.
    std::vector<std::string> open() {
        if (!find_chunk("__zelto_console")) {
            SDL_Rect usable{};
            EXPECT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
            const uint8_t slot = new_state();  // slot 0 keeps its chunk
            use_state(slot);
            logged([&] { create_chunk(uint32_t(usable.w) * uint32_t(usable.h), "__zelto_console"); });
            std::memset(find_chunk("__zelto_console")->base, 0, find_chunk("__zelto_console")->size);
            use_state(0);
            free_state(slot);
        }
        return open_fresh();
    }
    // Opens the console on whatever chunk there is or it makes.
    std::vector<std::string> open_fresh() {
        auto lines = logged([] { open_console(); });
        EXPECT_TRUE(console_open);
        return lines;
    }

    // Opens the dat "memory" in the test's folder with these blocks saved.
    void open_memory(const std::vector<std::pair<std::string, std::string>>& blocks) {
        std::string path = memory_path();
        logged([&] {
            open_dat(path, console_memory_dat);
            for (const auto& [key, value] : blocks) setdat(console_memory_dat, key, value, false);
            save_dat(console_memory_dat);
        });
    }
    std::string memory_path() const { return (dir / "memory.zlt").string(); }

    // A block of the dat file as saved on disk, read under another name.
    std::string saved_memory(const std::string& key) {
        std::string path = memory_path(), value;
        logged([&] {
            open_dat(path, "saved_memory");
            value = getdat("saved_memory", key);
            close_dat("saved_memory");
        });
        return value;
    }

    Surface* screen() const { return console_window ? console_window->screen : nullptr; }
    uint8_t pixel(int x, int y) const {
        const Surface* s = screen();
        return surface_pixels(s)[size_t(y) * size_t(s->width) + size_t(x)];
    }
    // How many pixels of the colour lie in the rectangle [x0, x1) x [y0, y1).
    int count(uint8_t colour, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(y1, screen()->height); ++y)
            for (int x = std::max(0, x0); x < std::min(x1, screen()->width); ++x) n += pixel(x, y) == colour;
        return n;
    }

    // One frame of what the console sees: the input update, then its own.
    std::vector<std::string> frame() {
        return logged([] {
            input_update();
            update_console();
        });
    }

    // Presses the key with the modifiers held for one frame, then lets go
    // for a frame. A frame that requests quit freezes the buttons until the
    // quit is withdrawn: press and release such keys one by one.
    std::vector<std::string> tap(SDL_Scancode key, const std::vector<SDL_Scancode>& modifiers = {}) {
        std::vector<std::string> lines = press(key, modifiers);
        for (const std::string& line : release(key, modifiers)) lines.push_back(line);
        return lines;
    }
    std::vector<std::string> press(SDL_Scancode key, const std::vector<SDL_Scancode>& modifiers = {}) {
        for (SDL_Scancode m : modifiers) hold_key(m, true);
        hold_key(key, true);
        return frame();
    }
    std::vector<std::string> release(SDL_Scancode key, const std::vector<SDL_Scancode>& modifiers = {}) {
        hold_key(key, false);
        for (SDL_Scancode m : modifiers) hold_key(m, false);
        return frame();
    }

    // Text the window system typed into the console window.
    void type(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(console_window->sdl_window);
        SDL_strlcpy(event.text.text, text, sizeof event.text.text);
        SDL_PushEvent(&event);
        frame();
    }

    CurrentTestFolder folder;
    const std::filesystem::path& dir = folder.path();
};
