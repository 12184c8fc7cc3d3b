// A fresh folder named after the running test, the engine's current folder
// while the object lives: what the test's engine code writes by a relative
// path (a crash log, say) stays out of the process's working directory and
// is removed after. The folder before comes back; before anything set one
// that is "", which set_current_dir can't give back, so the working
// directory it stands for comes back instead.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/paths.h"

// The engine's current folder, to be given back later. Before anything set
// one it is "", which set_current_dir can't give back (it would make "/"),
// so the working directory it stands for is given instead.
inline std::string current_dir_to_restore() {
    const std::string dir = get_current_dir();
    return dir.empty() ? std::filesystem::current_path().string() : dir;
}

class CurrentTestFolder {
public:
    CurrentTestFolder()
        : previous_(current_dir_to_restore()),
          path_(std::filesystem::temp_directory_path() /
                ("zelto-folder-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        set_current_dir(path_.string());
    }
    ~CurrentTestFolder() {
        set_current_dir(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    CurrentTestFolder(const CurrentTestFolder&) = delete;
    CurrentTestFolder& operator=(const CurrentTestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::string previous_;
    std::filesystem::path path_;
};
