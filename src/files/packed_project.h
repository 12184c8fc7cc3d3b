// The packed project "data.zlt": loading it at start-up, the registry of its
// files, the lookup every loader makes before (or instead of) the disk, and
// the project's strings (title, developer, main script, project name).
#pragma once

#include <string>

// Reads the packed project at start-up and returns its main script path;
// the caller's path is replaced by the resolved one. A missing or
// unreadable file loads no project (log_loaded_project says so) and gives
// "". A file that is damaged shows the error dialog "Error while loading
// project" and ends the process with exit status 1.
std::string load_packed_data(std::string& path);
// Frees the payload and empties the registry; the project strings stay.
void unload_packed_data();
// True from a successful load_packed_data until unload_packed_data.
bool project_loaded();
// The start-up lines about the project (or about the missing file).
void log_loaded_project();

// A record's content by its exact name (case and '/' against '\' count), or
// "" when the project holds no such record. Without a project: an error.
std::string read_project_file(const std::string& name);
// The project holds a record of that name; its glob flag through `glob`.
bool is_packed(const std::string& name, bool* glob = nullptr);

// Either pointer may be null.
void get_title_dev(std::string* title, std::string* developer);
void set_title_dev(const std::string* title, const std::string* developer);
// The main script once it has loaded: also sets the project name.
void set_project(const std::string& path);
const std::string& main_script_path();
// The main script's file name without folder and extension.
const std::string& project_name();

// Writes every record back to disk below the current folder. Nothing in the
// runtime calls it.
void extract_packed_files();
