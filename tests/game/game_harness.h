// Runs the real runtime headless in a fresh folder, the way a shipped game
// runs: the executable copied beside its files, SDL's dummy video and audio
// drivers, a hard time limit.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct GameRun {
    int exit_status = -1;  // -1 when the runtime was killed or did not exit normally
    bool timed_out = false;
    std::string out;       // standard output
    std::string log;       // "log.txt", empty when missing
};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the game's folder (creating folders on the way).
    void write_file(const std::string& name, const std::string& content);
    std::string read_file(const std::string& name) const;
    bool file_exists(const std::string& name) const;

    // Writes the main script the runtime runs.
    void write_main(const std::string& lua) { write_file("main.lua", lua); }

    GameRun run(double time_limit_seconds = 20,
                const std::vector<std::pair<std::string, std::string>>& env = {},
                const std::vector<std::string>& args = {});

    std::filesystem::path dir;
};

// The log's lines, each without its line end.
std::vector<std::string> lines_of(const std::string& text);

// The index of the first line equal to `line` at or after `from`, or -1.
int find_line(const std::vector<std::string>& lines, const std::string& line, int from = 0);

// True when `expected` appear in `lines` in this order (others may stand between).
::testing::AssertionResult lines_in_order(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& expected);
