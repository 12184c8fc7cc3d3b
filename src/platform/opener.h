// Opening a folder, a file or a URL with the desktop's default program.
#pragma once

#include <cstddef>
#include <string>

// Openers that may run at once: a game calling for hundreds in a frame must
// not start hundreds of processes.
inline constexpr size_t max_running_openers = 4;

enum class OpenerStart { started, busy, failed };

// The warning of a call refused as busy.
inline constexpr const char* openers_busy_text = "Could not start 'xdg-open': four openers are still running.";

// Starts "xdg-open" with the target as its one argument (never through a
// shell) and returns without waiting for it: xdg-open can run the browser in
// the foreground, which would freeze the game until the browser closed.
// busy: max_running_openers are still running, nothing was started;
// failed: the program could not be started.
OpenerStart open_with_desktop(const std::string& target);
