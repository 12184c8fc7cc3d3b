/*
 * Finds the desktop folder from the environment, taking an empty variable as unset; "/data/desk//"
 * becomes "/data/desk", while "/" stays whole.
 */
#include "platform/desktop_folder.h"

#include <cstdlib>

std::string desktop_folder() {
    std::string folder;
    if (const char* xdg = std::getenv("XDG_DESKTOP_DIR"); xdg && *xdg) folder = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) folder = std::string(home) + "/Desktop";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}
