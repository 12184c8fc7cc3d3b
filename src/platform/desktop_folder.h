// The user's desktop folder: $XDG_DESKTOP_DIR, else ~/Desktop.
#pragma once

#include <string>

// Without a trailing separator; "" when neither variable gives a folder.
std::string desktop_folder();
