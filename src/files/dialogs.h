// File dialogs that games open with askfile. A dialog runs without blocking
// the game; its answer may arrive on another thread and reaches the game's
// callback only through deliver_dialog_answer on the main thread. Each
// dialog has a generation: opening another dialog or withdrawing the
// callback makes every earlier answer stale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_dialog.h"

// The filters of a filter text "name=pattern|pattern|...", followed by
// "All Files"; none for "" or "*".
std::vector<FileDialogFilter> parse_dialog_filters(const std::string& exts);

// Opens an "open" dialog, or a "save" dialog when type is "save", over the
// current draw state's window.
void open_file_dialog(const std::string& type, const std::string& exts, const std::string& dir, bool multiple,
                      const std::string& title, const std::string& accept, const std::string& cancel);
// Makes every earlier dialog's answer stale.
void next_dialog_generation();
uint32_t dialog_generation();

// Stores a finished dialog's answer for the next hand-over; safe on any
// thread. Of two answers waiting, the newer dialog's is kept.
void file_dialog_callback(uint32_t generation, FileDialogAnswer answer);
// Takes the waiting answer out (writing a failed dialog's warning); true
// when it belongs to the newest dialog and must reach the game.
bool take_dialog_answer(std::vector<std::string>* paths);
// The hand-over, once per frame after the background writes: gives the
// newest dialog's answer to the game's askfile callback.
void deliver_dialog_answer();
