// Placeholder until the packed project lands: the main script is "main.lua"
// beside the executable.
#include "files/packed_project.h"

#include <sys/stat.h>

std::string load_packed_data(std::string&) {
    struct stat st;
    return stat("main.lua", &st) == 0 ? "main.lua" : "";
}
void log_loaded_project() {}
void unload_packed_data() {}
void get_title_dev(std::string* title, std::string* developer) {
    if (title) title->clear();
    if (developer) developer->clear();
}
std::string read_project_file(const std::string&) { return ""; }
void set_project(const std::string&) {}
