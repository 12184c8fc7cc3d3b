// The one rule for a path text on its way to a system call: the system reads
// a path up to its first NUL byte, so a text holding one would name a shorter
// path than the one the engine checked and reports. Such a path is an error
// (EINVAL), never the shorter path; every reader, writer, lister and folder
// operation asks here before its call.
#pragma once

#include <cerrno>
#include <string_view>

inline constexpr int path_with_nul_error = EINVAL;

inline bool path_reaches_system_whole(std::string_view path) { return path.find('\0') == std::string_view::npos; }
