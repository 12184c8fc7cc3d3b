// The watch list in-process: keys on disk and in the packed project, modes,
// update passes after a file's time changed, unwatching, the loaders each
// type reaches, a pass that removes what it walks, automatic passes on
// focus, and a crashed game resumed once its script is fixed.
//
// Files are watched for the game's callback (type 'f') through the real
// prelude wrapper; its callback records "<file>=<name>" in the Lua table
// `calls`.
#include <lodepng.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "current_test_folder.h"
#include "display_fixture.h"
#include "files/file_io.h"
#include "files/packed_project.h"
#include "files/packed_project_format.h"
#include "files/paths.h"
#include "files/watch.h"
#include "files/watch_keys.h"
#include "lua/host.h"

namespace {

namespace fs = std::filesystem;

class WatchTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        set_current_dir(dir.string() + "/");
        load_project();
        logged([] {
            // A pass runs while a game runs or after it crashed: a game an
            // earlier test left crashed would make every focus run one.
            forget_run_state();
            create_lua_state();
            input_reset();
            watch_reset();
            clear_file_changes();
        });
        run("calls = {} function record(f, n) calls[#calls + 1] = f .. '=' .. (n or 'nil') end");
    }

    void TearDown() override {
        logged([] {
            end_test_game();
            watch_reset();
            unload_packed_data();
        });
        DisplayTest::TearDown();
    }

    // A packed project beside the files on disk: a plain record and a glob
    // record listing two more. Packed keys stay loaded for the whole
    // process, so each test that uses them picks its own names.
    void load_project() {
        PackedProjectSource project{"Watch", "Tests", "main.lua", {}};
        project.records = {
            {"main.lua", "", false},
            {"pk/one.txt", "1", false},
            {"pk/two.txt", "2", false},
            {"pk/*.txt", std::string("pk/one.txt\0pk/two.txt\0", 22), true},
            {"pk/pass.txt", "3", false},
            {"pk/again.txt", "4", false},
            {"pk/reset.txt", "5", false},
        };
        std::string bytes, error;
        ASSERT_TRUE(encode_packed_project(project, 7, bytes, error)) << error;
        std::string path = (dir / "data.zlt").string();
        std::ofstream(path, std::ios::binary) << bytes;
        logged([&] { load_packed_data(path); });
        ASSERT_TRUE(project_loaded());
    }

    void run(const std::string& code) {
        int status = 0;
        const std::vector<std::string> lines = logged([&] { status = run_lua_string(code); });
        ASSERT_EQ(status, 0) << code << "\n" << ::testing::PrintToString(lines);
    }

    // Watches through the prelude's wrapper with `record` as the callback.
    std::vector<std::string> lua_watch(const std::string& key, int act = 2) {
        return logged([&] { run_lua_string("watch('" + key + "', record, " + std::to_string(act) + ")"); });
    }

    // The callback's records since the last call, emptied.
    std::vector<std::string> take_calls() {
        lua_State* L = lua_host_state();
        std::vector<std::string> calls;
        lua_getglobal(L, "calls");
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            calls.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        run("calls = {}");
        return calls;
    }

    void write(const std::string& name, const std::string& content) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << content;
    }

    // A new modification time, as an editor saving the file gives it.
    void touch(const std::string& name) {
        const fs::path path = dir / name;
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
    }

    void write_png(const std::string& name, const std::vector<uint32_t>& rgb, unsigned width, unsigned height) {
        std::vector<unsigned char> rgba;
        for (uint32_t c : rgb) rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
        fs::create_directories((dir / name).parent_path());
        ASSERT_EQ(lodepng::encode((dir / name).string(), rgba, width, height), 0u);
    }

    std::vector<std::string> pass(bool automatic = false) {
        return logged([&] { watch_update(automatic); });
    }

    int register_quietly(const std::string& key, ResourceType type, int mode, bool recheck = true) {
        int result = -1;
        logged([&] { result = watch_register(key, type, mode, recheck); });
        return result;
    }

    CurrentTestFolder folder;
    const fs::path& dir = folder.path();
};

using Calls = std::vector<std::string>;

TEST_F(WatchTest, PatternsLoadEveryMatchUnderTheNameTheirBracketsChoose) {
    write("d/a.txt", "a");
    write("d/b.txt", "b");
    write("d/c.png", "c");
    struct Case {
        std::string key;
        Calls calls;
    };
    const Case cases[] = {
        {"d/<*.txt>", {"d/a.txt=a.txt", "d/b.txt=b.txt"}},
        {"<d/*>.txt", {"d/a.txt=d/a", "d/b.txt=d/b"}},
        {"d/*.txt", {"d/a.txt=d/a.txt", "d/b.txt=d/b.txt"}},  // wildcards alone name by path
        {"d/c.png", {"d/c.png=d/c.png"}},
        {"d/a.txt|hero", {"d/a.txt=hero"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = lua_watch(c.key);
        EXPECT_TRUE(lines_contain(lines, {"  . Watching " + split_reload_key(c.key).path_part})) << c.key;
        EXPECT_EQ(take_calls(), c.calls) << c.key;
        // Mode 2 loads again; the result counts the matches (1 for a name).
        EXPECT_EQ(register_quietly(c.key, 'f', 2), int(c.calls.size())) << c.key;
        EXPECT_EQ(take_calls(), c.calls) << c.key;
    }
}

TEST_F(WatchTest, MissingFilesWarnAtRegistrationOnlyAndANamedKeyLoadsAnyway) {
    write("d/a.txt", "a");
    std::vector<std::string> lines = lua_watch("nodir/<*.txt>");
    EXPECT_TRUE(lines_contain(lines, {" !! 'nodir/*.txt' doesn't match any files because the '" + dir.string() +
                                          "/nodir/' folder doesn't exist."}));
    lines = lua_watch("d/*.png");
    EXPECT_TRUE(lines_contain(lines, {" !! 'd/*.png' didn't match any files."}));
    EXPECT_EQ(register_quietly("d/*.png", 'f', 2), 0);
    // The loader of a named key reports a missing file itself.
    lua_watch("d/gone.txt|gone");
    EXPECT_EQ(take_calls(), (Calls{"d/gone.txt=gone"}));
    EXPECT_EQ(pass(), std::vector<std::string>{}) << "a pass skips missing files silently";
}

TEST_F(WatchTest, ModesDecideWhatLoads) {
    write("m/a.txt", "a");
    // Mode 0 registers and notes the time without loading.
    lua_watch("m/a.txt", 0);
    EXPECT_EQ(take_calls(), Calls{});
    struct Case {
        int mode;
        bool touched;
        bool loads;
    };
    const Case cases[] = {
        {1, false, false}, {1, true, true}, {2, false, true}, {3, false, false},
        {3, true, true},   {0, true, false}, {-1, true, true},  // the Lua form: mode 1 without re-checks
    };
    for (const Case& c : cases) {
        if (c.touched) touch("m/a.txt");
        lua_watch("m/a.txt", c.mode);
        EXPECT_EQ(take_calls().size(), c.loads ? 1u : 0u) << "mode " << c.mode << (c.touched ? " touched" : "");
    }
}

TEST_F(WatchTest, AFileTouchedToANewTimeReloadsOnceInTheNextPass) {
    write("p/a.txt", "a");
    write("p/b.txt", "b");
    lua_watch("p/<*.txt>", 1);
    EXPECT_EQ(take_calls(), (Calls{"p/a.txt=a.txt", "p/b.txt=b.txt"}));
    EXPECT_EQ(pass(), std::vector<std::string>{});
    EXPECT_EQ(take_calls(), Calls{});

    touch("p/b.txt");
    const std::vector<std::string> lines = pass();
    EXPECT_TRUE(lines_contain(lines, {"  . Detected change on file p/b.txt",
                                      "  . Detected change on p/b.txt, reloading resource."}));
    EXPECT_EQ(take_calls(), (Calls{"p/b.txt=b.txt"}));
    EXPECT_EQ(pass(), std::vector<std::string>{});
    EXPECT_EQ(take_calls(), Calls{});

    // A file that appears later joins the pattern.
    write("p/c.txt", "c");
    pass();
    EXPECT_EQ(take_calls(), (Calls{"p/c.txt=c.txt"}));
}

TEST_F(WatchTest, PackedFilesLoadOnceAndAreNeverRechecked) {
    // The same name on disk, changed during the game, does not count: the
    // packed file is what loads.
    write("pk/one.txt", "disk");
    const std::vector<std::string> lines = lua_watch("pk/one.txt", 1);
    EXPECT_FALSE(lines_contain(lines, {"  . Watching pk/one.txt"}));
    EXPECT_EQ(take_calls(), (Calls{"pk/one.txt=pk/one.txt"}));
    int result = -1;
    EXPECT_TRUE(lines_contain(logged([&] { result = watch_register("pk/one.txt", 'f', 1, true); }),
                              {"  . 'pk/one.txt' was already loaded."}));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(take_calls(), Calls{});
    EXPECT_EQ(register_quietly("pk/one.txt", 'f', 2), 1) << "mode 2 loads every time";
    EXPECT_EQ(take_calls(), (Calls{"pk/one.txt=pk/one.txt"}));

    touch("pk/one.txt");
    EXPECT_EQ(pass(), std::vector<std::string>{});
    EXPECT_EQ(take_calls(), Calls{});
}

// A registration that finds a packed key already loaded leaves it unchecked
// as the first one did, also when a reset emptied the checked keys between
// them: no pass reloads it.
TEST_F(WatchTest, APackedKeyRegisteredAgainIsNotCheckedByPasses) {
    for (const bool reset_between : {false, true}) {
        SCOPED_TRACE(reset_between ? "after a reset" : "in the same run");
        const std::string key = reset_between ? "pk/reset.txt|r" : "pk/again.txt|a";
        const std::string file = key.substr(0, key.find('|'));
        lua_watch(key, 1);
        EXPECT_EQ(take_calls(), (Calls{file + "=" + key.substr(key.find('|') + 1)}));
        if (reset_between) logged([] { watch_reset(); });
        EXPECT_TRUE(lines_contain(lua_watch(key, 1), {"  . '" + file + "' was already loaded."}));
        EXPECT_EQ(pass(), std::vector<std::string>{});
        EXPECT_EQ(take_calls(), Calls{});
    }
}

TEST_F(WatchTest, APackedListingLoadsEachOfItsFiles) {
    lua_watch("pk/<*.txt>", 1);
    EXPECT_EQ(take_calls(), (Calls{"pk/one.txt=one.txt", "pk/two.txt=two.txt"}));
    EXPECT_EQ(register_quietly("pk/<*.txt>", 'f', 2), 2);
    EXPECT_EQ(take_calls(), (Calls{"pk/one.txt=one.txt", "pk/two.txt=two.txt"}));
    EXPECT_EQ(register_quietly("pk/<*.txt>", 'f', 0), 0) << "loaded already";
}

TEST_F(WatchTest, UnwatchForgetsByPathPartOrType) {
    write("u/a.txt", "a");
    write("u/b.txt", "b");
    // Not an image: a palette load of it would fail loudly.
    write("u/pal.png", "not read");
    lua_watch("u/<*.txt>", 1);
    lua_watch("u/b.txt", 1);
    register_quietly("u/pal.png", 'q', 0);
    take_calls();
    for (const char* name : {"u/a.txt", "u/b.txt", "u/pal.png"}) touch(name);
    logged([] { unwatch_type('q'); });
    std::vector<std::string> lines = pass();
    EXPECT_FALSE(lines_contain(lines, {"  . Detected change on file u/pal.png"})) << "the palette's watch went";
    Calls calls = take_calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (Calls{"u/a.txt=a.txt", "u/b.txt=b.txt", "u/b.txt=u/b.txt"}));

    // The prelude's unwatch takes several path parts and stops at the first nil.
    run("unwatch('u/<*.txt>', nil, 'u/b.txt')");
    touch("u/a.txt");
    touch("u/b.txt");
    pass();
    EXPECT_EQ(take_calls(), (Calls{"u/b.txt=u/b.txt"}));
    run("unwatch('u/b.txt')");
    touch("u/b.txt");
    EXPECT_EQ(pass(), std::vector<std::string>{});
    EXPECT_EQ(take_calls(), Calls{});
    logged([] {
        unwatch_path("never watched");
        unwatch_resource("never", 'p');
    });
}

TEST_F(WatchTest, WithRegisteringOffLoadsHappenButNothingIsRecorded) {
    write("r/a.txt", "a");
    run("previous = watch(false)");
    const std::vector<std::string> lines = lua_watch("r/a.txt");
    EXPECT_FALSE(lines_contain(lines, {"  . Watching r/a.txt"}));
    EXPECT_EQ(take_calls().size(), 1u);
    touch("r/a.txt");
    pass();
    EXPECT_EQ(take_calls(), Calls{});
    run("again = watch(true)");
    lua_State* L = lua_host_state();
    lua_getglobal(L, "previous");
    lua_getglobal(L, "again");
    EXPECT_TRUE(lua_toboolean(L, -2));
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_pop(L, 2);
}

TEST_F(WatchTest, EachTypeReachesItsLoader) {
    write_png("img/hero.png", {0x000000, 0xFF004D, 0xFF004D, 0x000000}, 2, 2);
    write_png("img/pal.png", {0x102030, 0x405060, 0x708090}, 3, 1);
    write("img/mod.lua", "loaded_module = (loaded_module or 0) + 1");

    register_quietly("img/hero.png|hero", 'p', 2);
    Surface* hero = find_surface("hero");
    ASSERT_NE(hero, nullptr);
    made.push_back("hero");
    EXPECT_EQ(hero->width, 2);

    register_quietly("img/pal.png", 'q', 2);
    ASSERT_EQ(installed_palette().size, 3);
    const ArgbColor* colours = installed_palette().colors;
    EXPECT_NE(std::find(colours, colours + 3, 0xFF405060u), colours + 3);

    register_quietly("img/mod.lua", 'l', 2, false);
    run("assert(loaded_module == 1)");

    // A letter without a loader is kept and loads nothing.
    EXPECT_EQ(register_quietly("img/mod.lua", 'z', 2), 1);
    run("assert(loaded_module == 1)");
}

// A changed PNG loaded again by a pass is the development loop working, and
// replaces its surface without a word; a game making the surface a second
// time is still warned that it replaces the first.
TEST_F(WatchTest, AChangedPngReplacesItsSurfaceQuietlyAndAGameMakingItAgainIsWarned) {
    const std::string warning = " !! Surface 'hero' already exists, deleting it.";
    write_png("hero.png", {0x000000, 0xFF004D}, 2, 1);
    run("newsrf('hero', 'hero.png')");
    made.push_back("hero");
    ASSERT_NE(find_surface("hero"), nullptr);

    write_png("hero.png", {0xFF004D, 0xFF004D, 0x000000}, 3, 1);
    touch("hero.png");
    const std::vector<std::string> reload = pass();
    EXPECT_TRUE(lines_contain(reload, {"  . Detected change on file hero.png"})) << ::testing::PrintToString(reload);
    EXPECT_EQ(std::count(reload.begin(), reload.end(), warning), 0) << ::testing::PrintToString(reload);
    ASSERT_NE(find_surface("hero"), nullptr);
    EXPECT_EQ(find_surface("hero")->width, 3) << "the changed image is loaded";

    const std::vector<std::string> again = logged([] { run_lua_string("newsrf('hero', 'hero.png')"); });
    EXPECT_TRUE(lines_contain(again, {warning})) << ::testing::PrintToString(again);
}

TEST_F(WatchTest, APaletteImageStaysWatchedThroughItsOwnInstall) {
    write_png("pal.png", {0x102030, 0x405060}, 2, 1);
    logged([] { set_preset_palette("pal.png"); });
    EXPECT_EQ(installed_palette().size, 2);
    write_png("pal.png", {0x102030, 0x405060, 0x708090}, 3, 1);
    touch("pal.png");
    EXPECT_TRUE(lines_contain(pass(), {"  . Detected change on file pal.png"}));
    EXPECT_EQ(installed_palette().size, 3);
    // Another palette takes its place: the image is no longer watched.
    logged([] { set_palette(default_palette, 34); });
    touch("pal.png");
    EXPECT_EQ(pass(), std::vector<std::string>{});
}

TEST_F(WatchTest, APassSurvivesLoadersThatRemoveAndAddWatches) {
    for (const char* name : {"s/a.txt", "s/b.txt", "s/c.txt", "s/new.txt"}) write(name, "x");
    // The callback of s/a.txt drops its own watch (as installing a shader
    // drops the shader's) and watches a new file, while the pass walks.
    run("function dropper(f) calls[#calls + 1] = f; unwatch('s/a.txt'); watch('s/new.txt', record, 2) end");
    logged([] { run_lua_string("watch('s/a.txt', dropper, 0)"); });
    lua_watch("s/b.txt", 1);
    lua_watch("s/c.txt", 1);
    take_calls();
    for (const char* name : {"s/a.txt", "s/b.txt", "s/c.txt"}) touch(name);
    pass();
    Calls calls = take_calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (Calls{"s/a.txt", "s/b.txt=s/b.txt", "s/c.txt=s/c.txt", "s/new.txt=s/new.txt"}));
    // What the loader added during the pass is watched from then on.
    touch("s/new.txt");
    touch("s/a.txt");
    pass();
    EXPECT_EQ(take_calls(), (Calls{"s/new.txt=s/new.txt"}));
}

TEST_F(WatchTest, FocusRunsAPassOnlyWhileAutomaticReloadingIsOnAndAGameRuns) {
    Window* window = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(window, nullptr);
    write("f/a.txt", "a");
    lua_watch("f/a.txt", 1);
    take_calls();
    auto focus = [&] {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(window->sdl_window);
        event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        SDL_PushEvent(&event);
        pump_events();
    };
    touch("f/a.txt");
    focus();  // no game running
    EXPECT_EQ(take_calls(), Calls{});

    resume_program();
    logged([] { toggle_watch_auto_update(); });
    focus();
    EXPECT_EQ(take_calls(), Calls{});
    logged([] { toggle_watch_auto_update(); });
    focus();
    EXPECT_EQ(take_calls(), (Calls{"f/a.txt=f/a.txt"}));
}

TEST_F(WatchTest, ACrashedGameResumesAfterItsScriptIsFixed) {
    write("game.lua", "watch_me()\nfunction _update() error('broken') end\n");
    run("require('game')");
    resume_program();
    logged([] { lua_frame(); });
    bool crashed = false;
    ASSERT_FALSE(lua_run_status(&crashed));
    ASSERT_TRUE(crashed);
    ASSERT_TRUE(quit_requested());

    // A pass that reloads nothing leaves the game crashed.
    pass();
    EXPECT_FALSE(lua_run_status(nullptr));

    write("game.lua", "watch_me()\nfunction _update() frames = (frames or 0) + 1 end\n");
    touch("game.lua");
    Window* window = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(window, nullptr);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(window->sdl_window);
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&event);
    const std::vector<std::string> lines = logged([] { input_update(); });
    EXPECT_TRUE(lines_contain(lines, {"  . Detected change on file game.lua"}));
    EXPECT_TRUE(lua_run_status(&crashed));
    EXPECT_FALSE(crashed);
    EXPECT_FALSE(quit_requested()) << "the resumed game goes on after this frame";
    logged([] {
        lua_frame();
        lua_frame();
    });
    run("assert(frames == 2)");
}

}  // namespace
