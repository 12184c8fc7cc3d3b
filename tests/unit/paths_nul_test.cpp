// A path text holding a NUL byte: the system would read the path only up to
// it, so every reader, writer, lister and folder operation refuses it as an
// error instead of working on the shorter path in front of the NUL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/log.h"
#include "current_test_folder.h"
#include "files/paths.h"
#include "log_capture.h"
#include "platform/folder_files.h"
#include "platform/glob.h"
#include "platform/read_file.h"
#include "platform/write_file.h"
#include "platform/zip_archive.h"
#include "process_state.h"

namespace fs = std::filesystem;

namespace {

class NulPaths : public ProcessStateTest {
protected:
    void SetUp() override {
        write("inside/kept.txt", "kept");
        write("inside/folder/inner.txt", "inner");
        write("inside/game.lua", "main");
        write("outside/precious.txt", "precious");
        set_current_dir((root / "inside").string());
    }
    void write(const std::string& name, const std::string& content) const {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << content;
    }
    // Every file and folder under the test's folder with its content.
    std::map<std::string, std::string> tree() const {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            std::stringstream content;
            if (entry.is_directory()) content << "/";
            else content << std::ifstream(entry.path(), std::ios::binary).rdbuf();
            found[fs::relative(entry.path(), root).string()] = content.str();
        }
        return found;
    }

    CurrentTestFolder folder;
    const fs::path& root = folder.path();
};

const std::string nul(1, '\0');

// Each name ends where the system would cut it at something that exists:
// a file, a folder, the folder itself or the one above it.
std::vector<std::string> hostile_names() {
    std::vector<std::string> names;
    for (const char* existing : {"kept.txt", "folder", "game.lua", ".", ".."})
        for (const std::string& rest : {std::string(), std::string("x"), std::string("/../kept.txt"), nul})
            names.push_back(existing + nul + rest);
    names.push_back(nul);
    names.push_back(nul + "kept.txt");
    names.push_back("folder/" + nul + "inner.txt");
    return names;
}

}  // namespace

TEST_F(NulPaths, PlatformCallsRefuseThePathAndTouchNothing) {
    const std::map<std::string, std::string> before = tree();
    for (const std::string& name : hostile_names()) {
        SCOPED_TRACE(::testing::PrintToString(name));
        const std::string absolute = (root / "inside").string() + "/" + name;
        std::string bytes = "unchanged";
        EXPECT_EQ(read_whole_file(absolute, bytes), EINVAL);
        EXPECT_EQ(write_whole_file(absolute, "written"), EINVAL);
        EXPECT_EQ(file_writable(absolute), EINVAL);
        std::vector<std::string> names;
        EXPECT_FALSE(glob_folder(absolute, "*", names));
        EXPECT_TRUE(names.empty());
        EXPECT_FALSE(list_folder_files(absolute, names));
        EXPECT_EQ(open_zip_writer(absolute), nullptr);
        EXPECT_EQ(tree(), before);
    }
}

TEST_F(NulPaths, PathFunctionsFindNothingAndMakeOrEmptyNothing) {
    const std::map<std::string, std::string> before = tree();
    for (const std::string& name : hostile_names()) {
        SCOPED_TRACE(::testing::PrintToString(name));
        const std::string absolute = (root / "inside").string() + "/" + name;
        for (const std::string& path : {name, absolute}) {
            EXPECT_FALSE(is_file(path));
            EXPECT_FALSE(is_folder(path));
            EXPECT_TRUE(search_file(path).empty());
            std::vector<std::string> lines = logged([&] { EXPECT_EQ(find_file(path, false), ""); });
            EXPECT_EQ(lines, std::vector<std::string>{"ERR Could not find '" + escape_log_text(path) + "'."});
            EXPECT_TRUE(list_path(path, true).empty());
            lines = logged([&] { remove_file(path); });
            EXPECT_EQ(lines, std::vector<std::string>{" !! Couldn't remove file '" + escape_log_text(path) +
                                                      "': Invalid argument"});
            lines = logged([&] { EXPECT_EQ(find_free_name(path, ".txt", 3), ""); });
            EXPECT_EQ(lines, std::vector<std::string>{" !! Could not find a free name for '" +
                                                      escape_log_text(path) + "': Invalid argument."});
            create_resolved_dir(path, false);
            create_resolved_dir(path, true);
        }
        EXPECT_FALSE(path_exists(absolute));
        create_dir(absolute, false);
        make_dir(absolute, true);
        make_dirs(absolute);
        EXPECT_EQ(tree(), before);
    }
}

// A name found on disk never holds a NUL; one given by a game is still
// refused where it would be joined into a path.
TEST_F(NulPaths, FreeNamesRefuseANulInTheExtension) {
    const std::vector<std::string> lines =
        logged([&] { EXPECT_EQ(find_free_name((root / "inside/shot").string(), ".png" + nul + "x", 3), ""); });
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(find_free_name((root / "inside/shot").string(), ".png", 3), (root / "inside/shot000.png").string());
}
