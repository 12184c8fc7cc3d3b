// Export as a game meets it: the runtime reads no package name before its
// test for one, so every call stops with the error and writes nothing.
#include <fstream>

#include "game_harness.h"

namespace {

std::string example_file(const std::string& name) {
    std::ifstream in(std::string(ZELTO_SOURCE_DIR) + "/examples/export/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool has_exports_folder(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().ends_with("_exports")) return true;
    return false;
}

// The example, with its export list on disk beside it: the list names a
// package, yet export stops before reading it.
TEST_F(GameTest, ExampleExportStopsWithoutAPackageName) {
    const std::string code = example_file("main.lua");
    ASSERT_FALSE(code.empty());
    write_main(code);
    write_disk_file("main_export_info", example_file("main_export_info"));
    write_disk_file("main.lua", code);
    GameRun r = run(20);
    EXPECT_FALSE(r.timed_out);
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . Exporting for Linux and Windows...",
                                       "ERR Can't export without a package name in export info."}))
        << r.log;
    EXPECT_EQ(find_line(lines, "  . not reached: the error above stops the game"), -1);
    EXPECT_EQ(r.log.find("treating"), std::string::npos);
    EXPECT_FALSE(has_exports_folder(dir));
}

TEST_F(GameTest, ExportWithAnyArgumentsStopsTheSameWay) {
    write_main(
        "function _init()\n"
        "  log('calling')\n"
        "  export('all', 3, {}, nil)\n"
        "end\n");
    GameRun r = run(20);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . calling", "ERR Can't export without a package name in export info."}))
        << r.log;
    EXPECT_FALSE(has_exports_folder(dir));
}

}  // namespace
