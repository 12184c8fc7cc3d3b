// Dat archives: the engine's own key/value files, loaded whole under a dat
// name, changed block by block and saved whole.
//
// A dat file is a run of records with no header: key length (u8), key,
// value length (u32, little-endian), value. The block "__zlt_ver" holds the
// format version as decimal text; "__prv_ver" the version the file had.
#pragma once

#include <string>

inline constexpr int dat_version = 8;

// Loads the dat file at `path` under `name`, replacing an open dat of that
// name. ".zlt" is appended when missing and the path made absolute; the
// caller's string receives the result.
void open_dat(std::string& path, const std::string& name);
void open_dat_by_name(const std::string& name);
// Forgets the dat without saving.
void close_dat(const std::string& name);
void save_dat(const std::string& name);

// The block's value; "" when the dat is not open or has no such block.
std::string getdat(const std::string& name, const std::string& key);
void setdat(const std::string& name, const std::string& key, const std::string& value, bool save);
void deldat(const std::string& name, const std::string& key);
// Sets a block to a file's bytes (the path as given, no search).
void add_file_block(const std::string& name, const std::string& key, const std::string& path);
// Writes a block's value to a file; the caller's path receives the resolved one.
void write_block_file(const std::string& name, const std::string& key, std::string& path);
// Removes every block, leaving only the version block.
void clear_dat(const std::string& name);

bool dat_is_open(const std::string& name);
