// Whole-file reads and writes: plain text files, compressed files in the enc
// format (a 4-byte big-endian length, then a zlib stream of that many
// bytes), background writes on worker threads, and modification checks.
//
// Reads look in the packed project first, then on disk by the search order;
// writes go to disk relative to the current folder.
#pragma once

#include <functional>
#include <string>

// The result of a write: 0 for success, the error number of the failed open
// or write, or (negative) zlib's result code minus 3 when compression failed.
using WriteResult = int;

// ---- enc data ---------------------------------------------------------------

// The decoded bytes, or "" after the warning "Failed to decode '<name>' ..."
// (too short to hold its length, damaged, longer than it declares).
std::string decode_enc(const std::string& content, const std::string& name);

// ---- reading ----------------------------------------------------------------

// A system path read for the game, up to what the memory budget leaves
// (game_read_limit): 0, or the error number; EFBIG, for a file holding more
// (or one that never ends), comes after the warning "Could not read file
// '<path>': it holds more than the <n> bytes the memory budget leaves for it."
int read_file_within_budget(const std::string& path, std::string& bytes);

// From disk by the search order; "" (after a warning when the file cannot
// be opened) when there is nothing to read.
std::string read_text_file(const std::string& path);
std::string read_enc_file(const std::string& path);
// The packed project first, then read_text_file / read_enc_file.
std::string load_text_file(const std::string& path);
std::string load_enc_file(const std::string& path);

// ---- writing ----------------------------------------------------------------

// Creates or truncates the file at a system path and writes it whole.
WriteResult write_text_file(const std::string& path, const std::string& content);
WriteResult write_enc_file(const std::string& path, const std::string& content);
// At once, relative to the current folder, with the log lines of success or
// failure. A background write to the same file is finished first, so the
// file ends up holding this content.
void save_text_file(const std::string& path, const std::string& content);
void save_enc_file(const std::string& path, const std::string& content);

// ---- background writes ------------------------------------------------------

// The one name of a file for background writes: resolved against the
// current folder and normalised, so "a.txt" and "./a.txt" are one file.
std::string write_key(const std::string& path);
// Starts a write on a worker thread, or queues it behind the one running for
// the same file (a newer queued write replaces an older one). Its bytes are
// held from the memory budget until it is collected; false, after the
// warning "Could not write '<path>' in the background: its <n> bytes would
// be over the memory budget (...).", when they don't fit (an earlier
// queued write then stays queued).
bool write_file_async(const std::string& path, std::string content, bool compressed,
                      std::function<void(bool)> on_done = {});
bool is_writing(const std::string& path);
// Waits for every background write to the file, queued ones included.
void finish_writes_to(const std::string& path);
// Collects finished background writes with short bounded waits (the time
// left in the frame, in seconds, or -999 without a frame limit); then the
// frame's file-dialog hand-over.
void update_files(double time_left);
// Finishes every pending background write (reset and shutdown).
void flush_writes();

// ---- modification checks ----------------------------------------------------

// True the first time a (path, tag) pair is asked about and whenever the
// file's modification time differs from the one last seen.
bool file_changed(const std::string& path, const std::string& tag);
void clear_file_changes();
