// The path model: working, current and root folders, and the search order
// by which every loader finds a file on disk.
#pragma once

#include <string>

// Makes the executable's folder the working directory; returns that folder
// with a trailing separator.
std::string init_paths(const std::string& first_argument);
std::string get_pref_path();
// The path by which a game's file can be opened, or "" (with the error
// "Could not find '<p>'." unless nocheck) when it exists nowhere.
std::string find_file(const std::string& path, bool nocheck);
std::string find_file_ext(std::string& path, std::string& ext, bool nocheck);
// The first free name + zero-padded number + ext, as an absolute path.
std::string find_free_name(const std::string& name, const std::string& ext, int digits);
void open_folder(const std::string& path);
