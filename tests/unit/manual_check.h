// What the manual's unit tests and the runtime's game test both read: the
// welcome of man(), and manual.txt from that welcome on, once its title and
// library list were found before it.
#pragma once

#include <gtest/gtest.h>

#include <string>

inline const std::string manual_welcome =
    "  Welcome to ZELTO!\n  ZELTO is a 2D game engine designed for making small neo-retro games and programs.\n"
    "  Use 'man [category]' to list functions of that category.\n"
    "  Use 'man [function]' to get the description of that function.\n"
    "  Use 'mantxt' to print the complete manual to manual.txt.\n\n"
    "These are the existing categories:\n";

// "" (after a failure) when the title, the library list or the welcome is
// missing or out of order.
inline std::string manual_txt_from_welcome(const std::string& text) {
    EXPECT_TRUE(text.starts_with("ZELTO v0.0.8f\n")) << text;
    const size_t libraries = text.find("\n\nZELTO is built with:\n");
    const size_t start = text.find(manual_welcome);
    EXPECT_NE(libraries, std::string::npos) << text;
    EXPECT_NE(start, std::string::npos) << text;
    EXPECT_LT(libraries, start);
    EXPECT_NE(text.find("SDL2"), std::string::npos);
    if (libraries == std::string::npos || start == std::string::npos) return "";
    return text.substr(start);
}
