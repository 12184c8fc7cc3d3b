// File dialogs: the generation counter, the answer slot that a dialog's
// thread fills and the main thread empties, and the hand-over to the game.
//
// The answer slot is the one piece touched by two threads, always under
// the hand-over lock; the generation counter and everything that logs or
// calls Lua stay on the main thread.
#include "files/dialogs.h"

#include <filesystem>
#include <mutex>
#include <new>

#include "core/hooks.h"
#include "core/log.h"
#include "files/hooks.h"
#include "files/paths.h"

namespace {

struct AnswerSlot {
    uint32_t generation = 0;  // 0: no answer waits
    std::vector<std::string> paths;
    std::string error;
};

struct HandOver {
    std::mutex lock;
    AnswerSlot slot;
};

// Never destroyed: a dialog thread may still finish while the process
// exits, after static objects are gone.
HandOver& hand_over() {
    static HandOver* state = new HandOver;
    return *state;
}

uint32_t generation_counter = 0;

void store_answer(AnswerSlot answer) {
    HandOver& h = hand_over();
    std::lock_guard guard(h.lock);
    // An older dialog that ends after a newer one must not push the newer
    // answer out of the slot: it would be dropped as stale at the hand-over
    // and the game would hear from neither.
    if (answer.generation < h.slot.generation) return;
    h.slot = std::move(answer);
}

// Where the dialog opens: the folder or file `dir` names, else the
// current folder.
std::string dialog_location(const std::string& dir) {
    std::string location = find_file(dir, true);
    if (!path_exists(location)) return get_current_dir();
    std::error_code ec;
    if (std::filesystem::is_directory(location, ec) && !location.ends_with('/') && !location.ends_with('\\'))
        location += '/';
    return location;
}

}  // namespace

std::vector<FileDialogFilter> parse_dialog_filters(const std::string& exts) {
    std::vector<FileDialogFilter> filters;
    if (exts.empty() || exts == "*") return filters;
    size_t start = 0;
    for (;;) {
        const size_t bar = exts.find('|', start);
        const std::string item = exts.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        const size_t eq = item.find('=');
        if (eq != std::string::npos) filters.push_back({item.substr(0, eq), item.substr(eq + 1)});
        else filters.push_back({"Relevant Files", item});
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    filters.push_back({"All Files", "*"});
    return filters;
}

void open_file_dialog(const std::string& type, const std::string& exts, const std::string& dir, bool multiple,
                      const std::string& title, const std::string& accept, const std::string& cancel) {
    SDL_Window* parent = dialog_parent_window();
    if (!parent) {
        log_error("You need a window to create a file dialog.");
        return;
    }
    const uint32_t generation = ++generation_counter;

    FileDialogRequest request;
    request.save = type == "save";
    request.multiple = multiple;
    bool filters_made = true;
    try {
        request.filters = parse_dialog_filters(exts);
    } catch (const std::bad_alloc&) {
        filters_made = false;
    }
    if (!filters_made) {
        // The game still hears back: an empty answer in the next frame.
        store_answer({generation, {}, ""});
        log_error("Could not create file dialog: memory allocation failed for filter array.");
        return;
    }
    request.location = dialog_location(dir);
    request.title = title;
    request.accept = accept;
    request.cancel = cancel;
    show_file_dialog(parent, std::move(request),
                     [generation](FileDialogAnswer answer) { file_dialog_callback(generation, std::move(answer)); });
}

void next_dialog_generation() { ++generation_counter; }

uint32_t dialog_generation() { return generation_counter; }

void file_dialog_callback(uint32_t generation, FileDialogAnswer answer) {
    AnswerSlot slot{generation, std::move(answer.paths), ""};
    if (answer.failed) {
        slot.paths.clear();
        slot.error = "askfile() encountered an error: " + answer.error;
    }
    store_answer(std::move(slot));
}

bool take_dialog_answer(std::vector<std::string>* paths) {
    AnswerSlot taken;
    {
        HandOver& h = hand_over();
        std::lock_guard guard(h.lock);
        taken = std::move(h.slot);
        h.slot = AnswerSlot{};
    }
    if (taken.generation == 0) return false;
    if (!taken.error.empty()) log_warning(taken.error);
    if (taken.generation != generation_counter) return false;
    *paths = std::move(taken.paths);
    return true;
}

void deliver_dialog_answer() {
    std::vector<std::string> paths;
    // An answer belongs to the run that asked: once that run has ended the
    // game hears nothing more of it.
    const FilesHooks& hooks = files_hooks();
    if (take_dialog_answer(&paths) && hooks.game_running && hooks.game_running(nullptr) && hooks.dialog_answered)
        hooks.dialog_answered(paths);
}
