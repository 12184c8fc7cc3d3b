// Reading a whole file at once.
#pragma once

#include <string>

// Reads the whole file into bytes. Returns 0, or the error number of the
// failed open or read (EISDIR for a folder); bytes are then unspecified.
int read_whole_file(const std::string& path, std::string& bytes);
