// The engine's own version, as the start-up log writes it.
#pragma once

#include <string>

inline constexpr int zelto_version_major = 0;
inline constexpr int zelto_version_minor = 0;
inline constexpr int zelto_version_patch = 8;
inline constexpr const char* zelto_version_suffix = "f";

// The product's one-line notice, under the console's banner and the manual's title.
inline constexpr const char* zelto_notice = "A fantasy console for small 2D games, made of Lua scripts and assets.";

// "v0.0.8f": what the start-up log, the console's banner and the manual show.
inline std::string engine_version_text() {
    return "v" + std::to_string(zelto_version_major) + "." + std::to_string(zelto_version_minor) + "." +
           std::to_string(zelto_version_patch) + zelto_version_suffix;
}
