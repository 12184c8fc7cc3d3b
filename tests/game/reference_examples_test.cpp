// The examples of docs/reference.md run: every ```lua block, in the order of
// the reference, in one game with the files they name. A block that defines
// _init, _update or _draw has them called once and then forgotten, so the
// next block starts from no callbacks. Any error fails the test and names
// the block.
#include <filesystem>
#include <fstream>

#include "doc_blocks.h"
#include "game_harness.h"
#include "play_sh_packing.h"

namespace fs = std::filesystem;

namespace {

// Each example under the heading of its global.
std::vector<LuaBlock> reference_examples() {
    return lua_blocks(read_source(source_dir / "docs/reference.md"),
                      [](const std::string& line) { return line.starts_with("### ") ? line.substr(4) : ""; });
}

}  // namespace

TEST_F(GameTest, EveryExampleOfTheReferenceRuns) {
    if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core is not installed (scripts/setup.sh installs it)";
    const std::vector<LuaBlock> examples = reference_examples();
    ASSERT_FALSE(examples.empty()) << "docs/reference.md holds no ```lua block";
    write_packed_file("sheet.png", read_source(source_dir / "examples/sprites/sheet.png"));
    write_packed_file("jump.wav", read_source(source_dir / "examples/tutorial/jump.wav"));
    write_packed_file("tune.ogg", read_source(source_dir / "examples/audio/tune.ogg"));
    write_packed_file("enemies.lua", "return {'bat', 'slime'}\n");
    write_disk_file("levels/one.txt", "a small room");

    std::string script = "newwin('reference', 160, 90)\nx = 0\n";
    for (const LuaBlock& example : examples) {
        script += "log('example " + example.label + "')\n_init, _update, _draw = nil, nil, nil\ndo\n" + example.code +
                  "end\nif _init then _init() end\nif _update then _update() end\nif _draw then _draw() end\n";
    }
    script += "_init, _draw = nil, nil\nfunction _update() log('examples done') stop() end\n";
    write_main(script);
    const GameRun r = run();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    std::string last = "none";
    for (const std::string& line : lines_of(r.log)) {
        if (line.starts_with("  . example ")) last = line.substr(12);
        EXPECT_FALSE(line.starts_with("ERR ")) << "in the example of " << last << ": " << line;
    }
    EXPECT_NE(find_line(lines_of(r.log), "  . examples done"), -1) << "stopped after the example of " << last << "\n"
                                                                    << r.log;
}
