// The one way the engine opens a file by name for reading or writing it
// whole. A named pipe in place of a file would wait, in the open or in the
// first read or write, for another process to open its other end, for good;
// a socket can't be opened at all. Both are refused at once, whatever holds
// them open.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <string>

// The error of a pipe or a socket: the one the system gives for a socket,
// and for a pipe no process reads.
inline constexpr int not_a_file_error = ENXIO;

// open(2) of the path with the flags, never waiting: the descriptor, or -1
// with errno set (not_a_file_error for a pipe or a socket). The descriptor
// stays non-blocking, so a device that has nothing to give (a terminal no
// one types at) fails its read with EAGAIN instead of waiting.
int open_without_waiting(const std::string& path, int flags, mode_t mode = 0);
