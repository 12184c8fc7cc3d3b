// Logging, the error protocol and the error dialog.
//
// Every module reports through the four log functions. A line is the
// severity's prefix glued to the message; it goes to standard output, to
// "log.txt" once it is open and to the open duplicate log, flushed at once so
// nothing is lost when the process is killed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class LogSeverity { info, warning, error, abort };

void log_info(std::string_view message);
void log_warning(std::string_view message);

// Stops a running game as crashed; inside a guarded Lua call the text is then
// raised as a Lua error and this does not return. Otherwise writes the "ERR "
// line and shows the error dialog, which requests quit.
void log_error(std::string_view message);

[[noreturn]] void log_abort(std::string_view message);

// Runs the shutdown sequence and ends the process with exit status 1.
[[noreturn]] void abort_exit();

void error_dialog(std::string_view name, std::string_view message);

void start_log(const std::string& path);
void end_log();
void duplicate_log(const std::string& name);

// The path the error dialog shows: the duplicate log when one was opened,
// else the log file.
std::string shown_log_path();

std::string to_hex(uint32_t value, bool whole_bytes = true, bool prefix = true);

// Text from outside files (a record's name, a line of a file) as a log line
// carries it: control characters escaped ("\n", "\r", "\t", else "\xHH"),
// so that no such text can start a line of its own or hide what follows.
std::string escape_log_text(std::string_view text);

void set_clipboard(const std::string& text);
std::string get_clipboard();
