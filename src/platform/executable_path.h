// Where the running executable lives.
#pragma once

#include <string>

// The executable's absolute path from /proc/self/exe; falls back to the
// given first command-line argument when that cannot be read.
std::string executable_path(const std::string& first_argument);
