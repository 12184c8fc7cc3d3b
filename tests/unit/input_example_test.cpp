// The input example run in-process through the engine's own sequences, with
// a virtual PlayStation-style gamepad attached: a virtual device can only be
// given to SDL inside the process that reads it. The pad connects, its stick
// moves the ball, its labels replace the keyboard's in the prompt, and its
// back button ends the game.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/sequences.h"
#include "core/time.h"
#include "files/packed_project.h"
#include "files/packed_project_format.h"
#include "input_fixture.h"

namespace {

namespace fs = std::filesystem;

class InputExampleTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        logged([] { time_init(); });
        std::ifstream in(ZELTO_SOURCE_DIR "/examples/input/main.lua");
        std::stringstream script;
        script << in.rdbuf();
        ASSERT_FALSE(script.str().empty());
        PackedProjectSource project{"Input", "Zelto Tests", "main.lua", {{"main.lua", script.str(), false}}};
        std::string bytes, error;
        ASSERT_TRUE(encode_packed_project(project, packed_body_seed("input"), bytes, error)) << error;
        packed = fs::temp_directory_path() / ("zelto-input-example-" + std::to_string(getpid()) + ".zlt");
        std::ofstream(packed, std::ios::binary) << bytes;
        std::string path = packed.string();
        logged([&] { load_packed_data(path); });
        ASSERT_TRUE(project_loaded());
    }

    void TearDown() override {
        logged([] { unload_packed_data(); });
        fs::remove(packed);
        InputTest::TearDown();
    }

    // Runs frames until the log shows the line (or quit is requested, or
    // the frame budget runs out); the lines logged.
    std::vector<std::string> frames_until(const std::string& line, int budget = 300) {
        std::vector<std::string> lines;
        for (int i = 0; i < budget && !quit_requested(); ++i) {
            for (const std::string& l : logged([] { engine_frame(); })) lines.push_back(l);
            if (std::find(lines.begin(), lines.end(), line) != lines.end()) break;
        }
        return lines;
    }

    // The ball's centre on the screen: the middle of the pixels of its colour.
    bool ball_centre(int* x, int* y) {
        Window* window = find_window("input");
        if (!window) return false;
        const Surface* screen = window->screen;
        int count = 0, sx = 0, sy = 0;
        for (int py = 0; py < screen->height; ++py)
            for (int px = 0; px < screen->width; ++px)
                if (surface_pixels(screen)[py * screen->width + px] == 8) ++count, sx += px, sy += py;
        if (!count) return false;
        *x = sx / count;
        *y = sy / count;
        return true;
    }

    fs::path packed;
};

TEST_F(InputExampleTest, AGamepadMovesTheBallShowsItsLabelsAndEndsTheGame) {
    VirtualPad& pad = attach(sony_vendor, ps4_product);
    std::vector<std::string> lines = logged([] {
        set_main_script("main.lua");
        run_main_script();
        // SDL's dummy video driver gives no window keyboard focus, without
        // which a player's buttons read up (and SDL drops pad changes, see
        // the fixture).
        run_lua_string("allinputs(0, true)");
    });
    const std::string connected = "  . Controller " + std::to_string(pad.id) + " connected: PS4";
    const std::string prompt = "  . Prompt: [space] jump, [\u25C0] left";
    // The first frame's update runs before its event pump opens the pad;
    // when this is the process's first window, the boot splash inside
    // newwin has pumped the events already.
    for (const std::string& wanted : {connected, prompt})
        if (std::find(lines.begin(), lines.end(), wanted) == lines.end())
            for (const std::string& line : frames_until(wanted)) lines.push_back(line);
    ASSERT_TRUE(lines_contain(lines, {connected}));
    ASSERT_TRUE(lines_contain(lines, {prompt}));

    int x0 = 0, y0 = 0;
    ASSERT_TRUE(ball_centre(&x0, &y0));
    EXPECT_EQ(x0, 80);
    // The stick rested at 0 while the game ran, so full deflection reads 1
    // from the first frame on: the ball runs right, 2 pixels a frame.
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    lines = frames_until("  . Prompt: (\u00D7) jump, Dpad-\u25C0 left");
    EXPECT_TRUE(lines_contain(lines, {"  . Prompt: (\u00D7) jump, Dpad-\u25C0 left"}));
    for (int i = 0; i < 10; ++i) logged([] { engine_frame(); });
    int x1 = 0, y1 = 0;
    ASSERT_TRUE(ball_centre(&x1, &y1));
    EXPECT_GE(x1, x0 + 20) << "the stick moves the ball right";
    EXPECT_EQ(y1, y0);

    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.set_button(SDL_CONTROLLER_BUTTON_BACK, true);
    lines = frames_until("never logged", 30);
    EXPECT_TRUE(quit_requested());
    // The next update still reads the stick of the frame before: 2 more.
    EXPECT_TRUE(lines_contain(lines, {"  . Ball at " + std::to_string(x1 + 2) + ", " + std::to_string(y1)}));
}

}  // namespace
