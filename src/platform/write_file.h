// Writing a whole file at once: the one writer behind plain and enc files,
// dat archives, the extractor and zelto-pack, so that a write failing after
// the open (a full disk, an I/O error) is never taken for success.
#pragma once

#include <string>
#include <string_view>

// Creates or truncates the file and writes every byte. Returns 0, or the
// error number of the failed open, write or close; `opened` (when given)
// tells whether the open itself succeeded.
int write_whole_file(const std::string& path, std::string_view bytes, bool* opened = nullptr);
