// Background writes: each runs on a worker thread of its own; the records
// are touched only by the main thread. One record per file, keyed by the
// file's normalised full path, holds the running write and at most one
// queued successor, so two threads never write one file at once. The bytes
// of each write, running or queued, are held from the memory budget until
// the main thread collects it: a game can't pile up copies of its strings
// faster than the disk takes them.
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "core/memory_budget.h"
#include "files/dialogs.h"
#include "files/file_io.h"
#include "files/paths.h"

namespace {

struct PendingWrite {
    std::future<WriteResult> task;
    std::function<void(bool)> on_done;
    BudgetHold hold;  // the running write's bytes
    uint32_t frames = 0;
    bool queued = false;
    std::string queued_content;
    bool queued_compressed = false;
    std::function<void(bool)> queued_on_done;
    BudgetHold queued_hold;
};

std::unordered_map<std::string, PendingWrite> pending_writes;

// The value given for "no frame limit" by the frame timer.
constexpr double unlimited_frame = -999;

std::future<WriteResult> start_write(const std::string& key, std::string content, bool compressed) {
    // A new thread when one can be started, else a deferred task that runs
    // when it is finished. The content is freed as soon as it is written.
    return std::async(std::launch::async | std::launch::deferred,
                      [key, content = std::move(content), compressed]() mutable {
                          const std::string bytes = std::move(content);
                          return compressed ? write_enc_file(key, bytes) : write_text_file(key, bytes);
                      });
}

// What a write holds while it waits and runs: its content, and for the enc
// format the compressed copy the worker makes.
uint64_t write_bytes_held(const std::string& content, bool compressed) {
    return content.size() + (compressed ? compressBound(uLong(content.size())) + 4 : 0);
}

// Makes `hold` hold `bytes`: what it holds already counts as free for them,
// as a newer queued write replaces the older one. False, leaving it as it
// was, when they don't fit.
bool hold_exactly(BudgetHold& hold, uint64_t bytes) {
    if (bytes > hold.bytes) return hold.take(bytes - hold.bytes);
    give_back_budget(hold.bytes - bytes);
    hold.bytes = bytes;
    return true;
}

// Reports the finished write and starts the queued one, if any. True when
// the record is done and can go; the completion callback to call once the
// record is settled comes back through `call`.
bool finish_write(const std::string& key, PendingWrite& record, std::function<void()>& call) {
    const WriteResult result = record.task.get();
    record.hold.release();
    const std::string frames = std::to_string(record.frames);
    if (result == 0)
        log_info("Successfully wrote '" + escape_log_text(key) + "' over " + frames + " frame(s).");
    else if (result > 0)
        log_warning("Writing to '" + escape_log_text(key) + "' failed after " + frames +
                    " frame(s): " + std::strerror(result) + ".");
    else
        log_warning("Failed to compress data for writing to '" + escape_log_text(key) + "' after " + frames +
                    " frame(s): " + std::to_string(result + 3) + ".");
    call = nullptr;
    if (record.on_done) call = [done = std::move(record.on_done), ok = result == 0] { done(ok); };
    if (!record.queued) return true;
    record.task = start_write(key, std::move(record.queued_content), record.queued_compressed);
    record.hold = std::move(record.queued_hold);
    record.frames = 0;
    record.on_done = std::move(record.queued_on_done);
    record.queued = false;
    record.queued_content.clear();
    record.queued_on_done = nullptr;
    return false;
}

// finish_write on the record of `key`, removing it when done; the callback
// runs after that, so it may start another write to the same file.
void finish_and_settle(const std::string& key) {
    const auto found = pending_writes.find(key);
    if (found == pending_writes.end()) return;
    std::function<void()> call;
    if (finish_write(key, found->second, call)) pending_writes.erase(found);
    if (call) call();
}

void poll_writes(double time_left) {
    if (pending_writes.empty()) return;
    const double count = double(pending_writes.size());
    const double budget = time_left == unlimited_frame ? 8 : time_left < 1 ? count : time_left;
    const auto wait = std::chrono::milliseconds(int64_t(std::ceil(budget / count)));
    std::vector<std::string> finished;
    for (auto& [key, record] : pending_writes) {
        ++record.frames;
        const std::future_status status = record.task.wait_for(std::chrono::seconds(0));
        if (status == std::future_status::ready ||
            (status == std::future_status::timeout && record.task.wait_for(wait) == std::future_status::ready))
            finished.push_back(key);
    }
    for (const std::string& key : finished) finish_and_settle(key);
}

}  // namespace

std::string write_key(const std::string& path) { return normalize_path(resolve_path(native_path(path))); }

bool write_file_async(const std::string& path, std::string content, bool compressed,
                      std::function<void(bool)> on_done) {
    const std::string key = write_key(path);
    const auto found = pending_writes.find(key);
    BudgetHold fresh;
    BudgetHold& hold = found == pending_writes.end() ? fresh : found->second.queued_hold;
    const uint64_t bytes = write_bytes_held(content, compressed);
    if (!hold_exactly(hold, bytes)) {
        log_warning("Could not write '" + key + "' in the background: its " + std::to_string(bytes) +
                    " bytes would be " + over_budget_text() + ".");
        return false;
    }
    if (found == pending_writes.end()) {
        PendingWrite& record = pending_writes[key];
        record.task = start_write(key, std::move(content), compressed);
        record.hold = std::move(fresh);
        record.on_done = std::move(on_done);
        return true;
    }
    PendingWrite& record = found->second;
    record.queued = true;
    record.queued_content = std::move(content);
    record.queued_compressed = compressed;
    record.queued_on_done = std::move(on_done);
    return true;
}

bool is_writing(const std::string& path) { return pending_writes.contains(write_key(path)); }

void finish_writes_to(const std::string& path) {
    const std::string key = write_key(path);
    while (pending_writes.contains(key)) finish_and_settle(key);
}

void update_files(double time_left) {
    poll_writes(time_left);
    deliver_dialog_answer();
}

void flush_writes() {
    // Each pass waits for every running write; a write that was queued
    // behind one then runs and is waited for in the next pass.
    while (!pending_writes.empty()) {
        std::vector<std::string> keys;
        keys.reserve(pending_writes.size());
        for (const auto& entry : pending_writes) keys.push_back(entry.first);
        for (const std::string& key : keys) finish_and_settle(key);
    }
}
