// Export as a game meets it: the runtime reads no package name before its
// test for one, so every call stops with the error and writes nothing.
#include "game_harness.h"

namespace {

TEST_F(GameTest, ExportWithAnyArgumentsStopsWithoutAPackageName) {
    write_main(
        "function _init()\n"
        "  log('calling')\n"
        "  export('all', 3, {}, nil)\n"
        "  log('not reached')\n"
        "end\n");
    GameRun r = run();
    EXPECT_FALSE(r.timed_out);
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . calling", "ERR Can't export without a package name in export info."}))
        << r.log;
    EXPECT_EQ(find_line(lines, "  . not reached"), -1);
    EXPECT_EQ(r.log.find("Exporting"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_FALSE(entry.path().filename().string().ends_with("_exports")) << entry.path();
}

}  // namespace
