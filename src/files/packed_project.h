// The packed project "data.zlt".
#pragma once

#include <string>

// Reads the packed project at start-up; returns the main script path. The
// caller's path is replaced by the resolved one.
std::string load_packed_data(std::string& path);
void log_loaded_project();
void unload_packed_data();
void get_title_dev(std::string* title, std::string* developer);
// A record's content, or "" when the project holds no such record.
std::string read_project_file(const std::string& name);
void set_project(const std::string& main_script_path);
