// Capturing the log lines that engine calls write to standard output.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An error outside Lua code ends in the error dialog, which requests quit;
// that line belongs to the error protocol, not to the message under test.
inline std::vector<std::string> without_quit_lines(std::vector<std::string> lines) {
    std::erase(lines, "  . Quitting required.");
    return lines;
}

// Runs the calls with standard output captured; returns its lines without
// the quit requests.
template <typename Calls>
std::vector<std::string> logged(Calls calls) {
    ::testing::internal::CaptureStdout();
    calls();
    return without_quit_lines(split_lines(::testing::internal::GetCapturedStdout()));
}
