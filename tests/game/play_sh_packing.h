// Games packed the way scripts/play.sh packs a folder, for the tests of the
// examples and the documents.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "game_harness.h"

class PlayShGame : public GameTest {
protected:
    // Packs the folder as scripts/play.sh does: every file of it, with
    // main.lua as the main script, titled after the folder.
    void pack_as_play_sh(const std::filesystem::path& folder) {
        pack_on_run = false;
        std::string errors;
        ASSERT_EQ(pack({"--output", "data.zlt", "--title", folder.filename().string(), "--developer", "Zelto Games",
                        "--main", "main.lua", "--dir", folder.string()},
                       &errors),
                  0)
            << errors;
    }

    // What scripts/play.sh --dev does: only the starter is packed, and the
    // game's folder is linked whole beside the runtime as "game".
    void pack_as_play_sh_dev(const std::filesystem::path& folder) {
        namespace fs = std::filesystem;
        pack_on_run = false;
        std::string errors;
        ASSERT_EQ(pack({"--output", "data.zlt", "--title", folder.filename().string(), "--developer", "Zelto Games",
                        "--main", "dev_starter.lua", "--dir", (fs::path(ZELTO_SOURCE_DIR) / "scripts").string(),
                        "dev_starter.lua"},
                       &errors),
                  0)
            << errors;
        fs::create_directory_symlink(fs::canonical(folder), dir / "game");
    }
};
