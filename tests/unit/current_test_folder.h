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

class CurrentTestFolder {
public:
    CurrentTestFolder()
        : previous_(get_current_dir()),
          path_(std::filesystem::temp_directory_path() /
                ("zelto-folder-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        if (previous_.empty()) previous_ = std::filesystem::current_path().string();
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
