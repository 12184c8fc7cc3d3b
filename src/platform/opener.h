// Opening a folder, a file or a URL with the desktop's default program.
#pragma once

#include <string>

// Starts "xdg-open" with the target as its one argument (never through a
// shell) and returns without waiting for it: xdg-open can run the browser in
// the foreground, which would freeze the game until the browser closed.
// False when the program could not be started.
bool open_with_desktop(const std::string& target);
