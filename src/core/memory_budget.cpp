/*
 * Keeps one process-wide count of taken bytes against one limit. The limit is worked out on first
 * use, from the environment setting or else the machine's figures, unless set_memory_budget came
 * earlier. Takers raise the count by compare-and-swap, so they need no lock; take_budget also runs
 * the reclaim hook once and retries before it refuses. Whoever takes bytes gives the same number
 * back, by hand or through a BudgetHold, which does so when it ends.
 */
#include "core/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <thread>

#include "core/allocation.h"
#include "platform/memory_limits.h"

namespace {

// Sound decoding and background work may run beside the main thread.
std::atomic<uint64_t> taken{0};
std::atomic<uint64_t> budget{0};
std::atomic<bool> budget_known{false};
// Only the thread that installed the hook (the Lua state's) collects.
BudgetReclaim reclaim_hook = nullptr;
std::thread::id reclaim_thread;
bool reclaiming = false;

uint64_t current_budget() {
    if (!budget_known.load(std::memory_order_acquire)) {
        const uint64_t setting = parse_budget_setting(std::getenv("ZELTO_MEMORY_BUDGET"));
        const uint64_t chosen =
            setting ? setting : default_memory_budget(physical_memory_bytes(), address_space_limit());
        // An unknown default of 0 becomes the largest value, which means no limit; the figure is
        // stored before the flag, so a thread that sees the flag also sees the figure.
        budget.store(chosen ? chosen : UINT64_MAX, std::memory_order_relaxed);
        budget_known.store(true, std::memory_order_release);
    }
    return budget.load(std::memory_order_relaxed);
}

}  // namespace

uint64_t memory_budget() { return current_budget(); }

uint64_t memory_budget_left() {
    const uint64_t total = current_budget(), used = taken.load(std::memory_order_relaxed);
    return used >= total ? 0 : total - used;
}

void set_memory_budget(uint64_t bytes) {
    budget.store(bytes, std::memory_order_relaxed);
    budget_known.store(true, std::memory_order_release);
}

uint64_t default_memory_budget(uint64_t physical_bytes, uint64_t address_space_bytes) {
    // Half leaves room for the engine's own memory, SDL, the drivers and
    // the copies a load makes on the way.
    uint64_t chosen = physical_bytes / 2;
    // With 8 GiB of memory and a 2 GiB address limit the result is 1 GiB; with unknown memory,
    // half the address limit stands alone.
    if (address_space_bytes && (chosen == 0 || address_space_bytes / 2 < chosen)) chosen = address_space_bytes / 2;
    return chosen;
}

uint64_t parse_budget_setting(const char* text) {
    if (!text || !std::isdigit(static_cast<unsigned char>(*text))) return 0;
    uint64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        // Leaves room for the multiplication and any digit up to 9, so the value can't wrap.
        if (value > (UINT64_MAX - 9) / 10) return 0;
        value = value * 10 + uint64_t(*text - '0');
    }
    unsigned shift = 0;
    switch (*text) {
    case '\0': break;
    case 'K': case 'k': shift = 10; break;
    case 'M': case 'm': shift = 20; break;
    case 'G': case 'g': shift = 30; break;
    default: return 0;
    }
    // The suffix must be the last character: "64M" passes, "64MB" gives 0.
    if (shift && *++text) return 0;
    if (value > (UINT64_MAX >> shift)) return 0;
    return value << shift;
}

void set_budget_reclaim(BudgetReclaim reclaim) {
    reclaim_hook = reclaim;
    reclaim_thread = std::this_thread::get_id();
}

bool take_budget(uint64_t bytes) {
    if (take_budget_now(bytes)) return true;
    // The reclaiming flag makes a request from inside the collection fail instead of starting
    // another one.
    if (!reclaim_hook || reclaiming || std::this_thread::get_id() != reclaim_thread) return false;
    reclaiming = true;
    reclaim_hook();
    reclaiming = false;
    return take_budget_now(bytes);
}

bool take_budget_now(uint64_t bytes) {
    const uint64_t total = current_budget();
    uint64_t used = taken.load(std::memory_order_relaxed);
    do {
        // The count may stand above the limit after take_budget_anyway or a lowered budget;
        // testing that first keeps the subtraction from wrapping.
        if (used > total || bytes > total - used) return false;
    } while (!taken.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

void take_budget_anyway(uint64_t bytes) { taken.fetch_add(bytes, std::memory_order_relaxed); }

void give_back_budget(uint64_t bytes) {
    uint64_t used = taken.load(std::memory_order_relaxed);
    // Never below zero, whatever a caller gives back.
    while (!taken.compare_exchange_weak(used, used >= bytes ? used - bytes : 0, std::memory_order_relaxed)) {
    }
}

uint64_t game_read_limit() { return std::min(request_ceiling, memory_budget_left() / 2); }

std::string over_budget_text() {
    return "over the memory budget (" + std::to_string(memory_budget_left()) + " of " +
           std::to_string(memory_budget()) + " bytes left)";
}

BudgetHold& BudgetHold::operator=(BudgetHold&& other) noexcept {
    if (this != &other) {
        // Its own bytes go back first, or they would stay counted for good.
        release();
        bytes = other.bytes;
        other.bytes = 0;
    }
    return *this;
}

bool BudgetHold::take(uint64_t more) {
    if (!take_budget(more)) return false;
    bytes += more;
    return true;
}

void BudgetHold::release() {
    give_back_budget(bytes);
    bytes = 0;
}
