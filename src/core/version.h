// The engine's own version, as the start-up log writes it.
#pragma once

inline constexpr int zelto_version_major = 0;
inline constexpr int zelto_version_minor = 0;
inline constexpr int zelto_version_patch = 8;
inline constexpr const char* zelto_version_suffix = "f";
