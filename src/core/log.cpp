// The log file, duplicate and crash logs, the error protocol and dialog.
#include "core/log.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <new>

#include "core/hooks.h"
#include "core/quit.h"

namespace {

LogHooks hooks;

std::string log_path;
std::ofstream log_file;
std::string duplicate_path;
std::ofstream duplicate_file;

// The file-dialog thread may log a warning while the main thread logs: one
// lock keeps lines whole. It is held only while a line is written, never
// across a call that can raise into Lua.
std::mutex line_lock;

const char* prefix_of(LogSeverity severity) {
    switch (severity) {
    case LogSeverity::info: return "  . ";
    case LogSeverity::warning: return " !! ";
    case LogSeverity::error: return "ERR ";
    case LogSeverity::abort: return "ABORT ";
    }
    return "";
}

// The line goes out in its three parts, so a message of any length is
// written without a copy, and writing it needs no memory.
void write_line(LogSeverity severity, std::string_view message) {
    const std::string_view parts[] = {prefix_of(severity), message, "\n"};
    std::lock_guard lock(line_lock);
    for (const std::string_view part : parts) std::fwrite(part.data(), 1, part.size(), stdout);
    std::fflush(stdout);
    for (std::ofstream* file : {&log_file, &duplicate_file}) {
        if (!file->is_open()) continue;
        for (const std::string_view part : parts) file->write(part.data(), std::streamsize(part.size()));
        file->flush();
    }
}

// The error path runs when memory may be gone: a step of it that finds no
// memory is left out, never ends the process by an exception.
template <typename Step>
void unless_memory_is_gone(Step step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

void log_info(std::string_view message) { write_line(LogSeverity::info, message); }

void log_warning(std::string_view message) { write_line(LogSeverity::warning, message); }

void log_error(std::string_view message) {
    // Copy first: the message may live in a Lua string that the stop protocol
    // pops, and raising it below unwinds this frame.
    std::string text;
    bool copied = false;
    unless_memory_is_gone([&] {
        text.assign(message);
        copied = true;
    });
    if (!copied) {
        // Nothing can be raised without the copy: the line is written and
        // the program ends.
        write_line(LogSeverity::error, message);
        request_quit();
        return;
    }
    if (hooks.stop_game_on_error) hooks.stop_game_on_error(text);
    write_line(LogSeverity::error, text);
    if (hooks.console_line) unless_memory_is_gone([&] { hooks.console_line(text, true); });
    bool shown = false;
    unless_memory_is_gone([&] {
        error_dialog(hooks.project_title ? hooks.project_title() : std::string(), text);
        shown = true;
    });
    // Every answer to the dialog requests quit; so does a dialog left out.
    if (!shown) request_quit();
}

void log_abort(std::string_view message) {
    write_line(LogSeverity::abort, message);
    abort_exit();
}

void abort_exit() {
    if (hooks.abort) hooks.abort();
    std::exit(1);
}

void set_log_hooks(const LogHooks& installed) { hooks = installed; }

void console_out(std::string_view text, bool raw) {
    if (hooks.console_line) hooks.console_line(text, raw);
}

SDL_Window* dialog_parent_window() { return hooks.parent_window ? hooks.parent_window() : nullptr; }

std::string shown_log_path() { return duplicate_path.empty() ? log_path : duplicate_path; }

void error_dialog(std::string_view name, std::string_view message) {
    const std::string path = shown_log_path();
    const std::string title = std::string(name) + " has encountered an error";
    const std::string_view head = "Please send this to the developers to help them resolve this issue:\nERR ",
                           tail = "\nFull log is available at: ";
    // One block of the right size: the message may be a game's long text.
    std::string text;
    text.reserve(head.size() + message.size() + tail.size() + path.size());
    text.append(head).append(message).append(tail).append(path);

    enum { copy_and_open = 0, open_folder_answer = 1, terminate = 2 };
    const SDL_MessageBoxButtonData buttons[] = {
        {0, terminate, "Terminate"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, copy_and_open, "Copy & Open"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, open_folder_answer, "Open folder"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = dialog_parent_window();
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = 3;
    box.buttons = buttons;
    int answer = -1;  // a failed call or a box closed without a button counts as Terminate
    if (SDL_ShowMessageBox(&box, &answer) != 0) answer = -1;

    if (answer == copy_and_open)
        set_clipboard(std::string(name) + " error\nERR " + std::string(message));
    if ((answer == copy_and_open || answer == open_folder_answer) && hooks.open_folder) hooks.open_folder(path);
    request_quit();
}

void start_log(const std::string& path) {
    duplicate_path.clear();
    log_path = path;
    if (log_file.is_open()) log_file.close();
    log_file.clear();
    log_file.open(path, std::ios::out | std::ios::trunc);
    const int open_errno = errno;
    const bool failed_open = !log_file.is_open() || log_file.fail();
    if (failed_open) log_info("Failed to create log file on start.");
    log_info("Starting log.");
    if (failed_open || log_file.fail()) {
        const int err = failed_open ? open_errno : errno;
        log_file.close();
        log_error("Could not create file '" + path + "': " + std::strerror(err) + ".");
        return;
    }
    log_info("Writing to " + path);
}

void end_log() {
    log_info("Ending Log.");
    std::lock_guard lock(line_lock);
    log_file.close();
    if (duplicate_file.is_open()) duplicate_file.close();
}

namespace {

void open_duplicate_log(const std::string& name) {
    const std::string path = hooks.free_log_path ? hooks.free_log_path(name) : name + "_000.txt";
    log_info("Duplicating log to " + path);
    duplicate_path = path;
    if (duplicate_file.is_open()) {
        log_info("Closing previous dupe.");
        std::lock_guard lock(line_lock);
        duplicate_file.close();
    }
    std::ifstream source(log_path, std::ios::in | std::ios::binary);
    std::lock_guard lock(line_lock);
    duplicate_file.clear();
    duplicate_file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (source.is_open() && duplicate_file.is_open()) duplicate_file << source.rdbuf();
    duplicate_file.flush();
}

}  // namespace

void duplicate_log(const std::string& name) {
    // A crash log is opened on the way to reporting an error, perhaps one
    // of memory: without memory for its name, the log goes on alone.
    unless_memory_is_gone([&] { open_duplicate_log(name); });
}

std::string to_hex(uint32_t value, bool whole_bytes, bool prefix) {
    static constexpr char digits[] = "0123456789ABCDEF";
    int count = 1;
    while (count < 8 && (value >> (4 * count)) != 0) ++count;
    if (whole_bytes && count % 2) ++count;
    std::string text = prefix ? "0x" : "";
    for (int i = count - 1; i >= 0; --i) text.push_back(digits[(value >> (4 * i)) & 15]);
    return text;
}

std::string escape_log_text(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            escaped.push_back(c);
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else {
            escaped += "\\x";
            escaped.push_back(digits[byte >> 4]);
            escaped.push_back(digits[byte & 15]);
        }
    }
    return escaped;
}

void set_clipboard(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

std::string get_clipboard() {
    if (!SDL_HasClipboardText()) return "";
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
}
