// Writing a whole file at once: the one writer behind every file the runtime
// writes for a game (plain and enc files, background writes, dat archives,
// screenshots, the extractor) and zelto-pack, so that a write failing after
// the open (a full disk, an I/O error) is never taken for success.
//
// The bytes go to a temporary file in the same folder, which is flushed to
// the disk and then renamed over the target: a kill or a failure at any
// moment leaves the old file or the new one, whole, never a mix. The next
// write of the same target removes the temporaries a killed process left.
// A file that may be written in a folder that may not is written in place.
#pragma once

#include <string>
#include <string_view>

#include "platform/open_without_waiting.h"

// Creates or replaces the file with these bytes. Returns 0, or the error
// number of what failed (not_a_file_error for a named pipe or a socket);
// `opened` (when given) tells whether the file that receives the bytes
// could be created at all.
int write_whole_file(const std::string& path, std::string_view bytes, bool* opened = nullptr);

// Whether write_whole_file could create or replace the file, asked without
// touching it: 0, or the error number the write would meet first.
int file_writable(const std::string& path);
