// Reading a whole file at once.
#pragma once

#include <cstdint>
#include <string>

#include "platform/open_without_waiting.h"

// Reads the whole file into bytes. Returns 0, or the error number of the
// failed open or read (EISDIR for a folder, not_a_file_error for a named
// pipe or a socket, which would wait for another process, EFBIG for a file
// holding more than `limit` bytes: a special file such as /dev/zero never
// ends); bytes are then unspecified.
int read_whole_file(const std::string& path, std::string& bytes, uint64_t limit = UINT64_MAX);

// The same from a descriptor the caller opened and still owns: what it
// reads, a pipe handed over too, is read to its end or the limit.
int read_whole_open_file(int fd, std::string& bytes, uint64_t limit = UINT64_MAX);
