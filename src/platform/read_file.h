// Reading a whole file at once.
#pragma once

#include <cstdint>
#include <string>

// Reads the whole file into bytes. Returns 0, or the error number of the
// failed open or read (EISDIR for a folder, EFBIG for a file holding more
// than `limit` bytes: a special file such as /dev/zero never ends); bytes
// are then unspecified.
int read_whole_file(const std::string& path, std::string& bytes, uint64_t limit = UINT64_MAX);
