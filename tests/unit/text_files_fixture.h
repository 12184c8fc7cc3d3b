// Font files for the text tests: a folder on disk for files the test writes
// and a packed project loaded from records the test gives, so loaders can be
// tried both ways.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "files/packed_project.h"
#include "files/packed_project_format.h"
#include "text_fixture.h"

class FontFilesTest : public FontWorldTest {
protected:
    void SetUp() override {
        FontWorldTest::SetUp();
        folder = std::filesystem::temp_directory_path() / ("zelto-fonts-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        pack({});
    }
    void TearDown() override {
        quietly([] { unload_packed_data(); });
        std::filesystem::remove_all(folder);
        FontWorldTest::TearDown();
    }

    // Loads a packed project holding these (name, content) records.
    void pack(const std::vector<std::pair<std::string, std::string>>& records) {
        PackedProjectSource project{"Fonts", "Tests", "main.lua", {{"main.lua", "", false}}};
        for (const auto& [name, content] : records) project.records.push_back({name, content, false});
        std::string bytes, error;
        ASSERT_TRUE(encode_packed_project(project, 7, bytes, error)) << error;
        std::string path = (folder / "data.zlt").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        quietly([&] {
            unload_packed_data();
            load_packed_data(path);
        });
    }

    // Writes a file into the folder; returns its absolute path.
    std::string write_disk(const std::string& name, const std::string& content) {
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        return path.string();
    }

    std::filesystem::path folder;
};
