// Text catches and text callbacks per window.
#include "input/text_input.h"

#include <SDL.h>

#include <unordered_map>

#include "display/windows.h"
#include "input/players.h"
#include "platform/sdl_input.h"

namespace {

// A record exists for as long as its window is being polled. catch_text sets requested, and the
// update clears it to find out whether the game asks again.
struct TextCatch {
    std::string text;
    uint8_t requested = 0;
    uint8_t persistent = 0;
};

// Key 0 can occur among the catches only; callbacks are stored for real windows.
std::unordered_map<uint32_t, TextCatch> text_catches;
std::unordered_map<uint32_t, TextCallback> text_callbacks;

void start_text_input_on(uint32_t window_id) { start_window_text_input(SDL_GetWindowFromID(window_id)); }
void stop_text_input_on(uint32_t window_id) { stop_window_text_input(SDL_GetWindowFromID(window_id)); }

}  // namespace

std::string catch_text(bool persistent) {
    const uint32_t key = window_key(current_window());
    // Reading doesn't empty the text, so several calls between two updates get the same text. A
    // call without persistent on a persistent record still returns all that was gathered, and the
    // next update empties it.
    if (const auto found = text_catches.find(key); found != text_catches.end()) {
        found->second.requested = 1;
        found->second.persistent = persistent ? 1 : 0;
        return found->second.text;
    }
    // Without a window there is nothing to start yet; move_windowless_text_catch does it once one
    // exists.
    if (key != 0) start_text_input_on(key);
    // Requested starts at 1, or the next update would drop the record before any text could reach
    // it.
    text_catches[key] = TextCatch{"", 1, uint8_t(persistent ? 1 : 0)};
    return "";
}

void set_text_input_callback(TextCallback callback) {
    const uint32_t key = window_key(current_window());
    // A callback set while there is no window is not kept for a later one.
    if (key == 0) return;
    if (callback) {
        start_text_input_on(key);
        text_callbacks[key] = callback;
    } else {
        stop_text_input_on(key);
        text_callbacks.erase(key);
    }
}

// Must run before the frame's text events, since it empties what they then fill. A call in frame 1
// keeps the record through the next update, "ab" typed then is returned by the call in frame 2,
// and if frame 3 makes no call, the update after it erases the record.
void update_text_catches() {
    for (auto it = text_catches.begin(); it != text_catches.end();) {
        TextCatch& record = it->second;
        if (record.persistent) {
            ++it;
        } else if (record.requested) {
            record.text.clear();
            record.requested = 0;
            ++it;
        } else {
            // A callback on the same window still needs SDL text input, so it is stopped only when
            // there is none.
            if (!text_callbacks.count(it->first)) stop_text_input_on(it->first);
            it = text_catches.erase(it);
        }
    }
}

void deliver_text_input(uint32_t window_id, const std::string& text) {
    if (const auto callback = text_callbacks.find(window_id); callback != text_callbacks.end()) callback->second(text);
    // The callback may have closed the window or dropped the record: look again.
    if (const auto record = text_catches.find(window_id); record != text_catches.end()) record->second.text += text;
}

void clear_text_input(bool callbacks_too) {
    text_catches.clear();
    if (callbacks_too) text_callbacks.clear();
}

void move_windowless_text_catch(Window* window) {
    const uint32_t key = window_key(window);
    const auto windowless = text_catches.find(0);
    if (key == 0 || windowless == text_catches.end()) return;
    // Copied out first, because erasing invalidates the iterator. A record already under the new
    // key is replaced.
    TextCatch moved = windowless->second;
    text_catches.erase(windowless);
    text_catches[key] = moved;
    start_text_input_on(key);
}

// Each entry is copied and erased before it is stored again, so the iterator is not used after the
// map changes.
void move_window_text_input(uint32_t old_id, Window* window) {
    const uint32_t key = window_key(window);
    if (key == 0) return;
    if (const auto record = text_catches.find(old_id); record != text_catches.end()) {
        const TextCatch moved = record->second;
        text_catches.erase(record);
        text_catches[key] = moved;
    }
    if (const auto callback = text_callbacks.find(old_id); callback != text_callbacks.end()) {
        const TextCallback moved = callback->second;
        text_callbacks.erase(callback);
        text_callbacks[key] = moved;
    }
}

void forget_window_text_input(Window* window) {
    const uint32_t key = window_key(window);
    text_callbacks.erase(key);
    text_catches.erase(key);
}
