// Desktop file dialogs. SDL2 has none, so the desktop's dialog program
// ("zenity", looked up through PATH when the dialog opens) runs on a thread
// of its own, started with an argument vector, never through a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

struct FileDialogFilter {
    std::string name;
    std::string pattern;  // extensions without dots separated by ';', or "*"
};

struct FileDialogRequest {
    bool save = false;
    bool multiple = false;
    std::vector<FileDialogFilter> filters;  // none: every file is shown
    std::string location;                   // start folder (ending with '/') or file
    std::string title, accept, cancel;      // empty: the program's own texts
};

struct FileDialogAnswer {
    bool failed = false;
    std::string error;               // why the dialog failed
    std::vector<std::string> paths;  // in the dialog's order; none when cancelled or failed
};

// Called once when the dialog ends: on the dialog's thread, or on the
// caller's before show_file_dialog returns when no dialog could be started.
using FileDialogDone = std::function<void(FileDialogAnswer answer)>;

// Opens the dialog over `parent` (may be null) without waiting for it.
void show_file_dialog(SDL_Window* parent, FileDialogRequest request, FileDialogDone done);
