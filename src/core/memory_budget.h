// The one memory budget for what a game decides: chunk bytes (and so
// surfaces, screens, fonts and banks), window textures, the GIF ring,
// decoded images and sounds, file contents read for the game and the Lua
// heap. Each request takes its bytes before anything is reserved and gives
// them back when freed, so that many requests under the per-request ceiling
// still can't add up to more than the machine holds: the game gets an
// error naming the call, the size and what is left, where the kernel would
// otherwise end the process.
//
// The budget is half the physical memory, and at most half the
// address-space limit when one is set; the environment variable
// "ZELTO_MEMORY_BUDGET" (bytes, or with a K, M or G suffix) sets another.
#pragma once

#include <cstdint>
#include <string>

uint64_t memory_budget();
uint64_t memory_budget_left();
// Sets the budget; what is already taken stays taken.
void set_memory_budget(uint64_t bytes);
// The default from the machine's figures (0 when unknown: no limit).
uint64_t default_memory_budget(uint64_t physical_bytes, uint64_t address_space_bytes);
// "ZELTO_MEMORY_BUDGET"'s text as bytes; 0 when it is not a size.
uint64_t parse_budget_setting(const char* text);

// Takes `bytes` from the budget; false, taking nothing, when fewer remain
// even after the reclaim hook ran (on the thread that installed it).
bool take_budget(uint64_t bytes);
// The same without the reclaim hook: for the Lua heap's own allocator,
// inside which no collection may run.
bool take_budget_now(uint64_t bytes);
// Counts bytes that must not be refused, even past the budget.
void take_budget_anyway(uint64_t bytes);
void give_back_budget(uint64_t bytes);

// Garbage the Lua heap has not collected yet still counts: before refusing
// an engine request, the budget asks the host for a full collection through
// this hook, and tries again.
using BudgetReclaim = void (*)();
void set_budget_reclaim(BudgetReclaim reclaim);

// The most bytes of a file read for a game: within the request ceiling and
// half of what is left, as the bytes exist twice until the game's own
// string (or a decoder's output) holds them.
uint64_t game_read_limit();

// The reason a refusal gives after the call and the size it names:
// "over the memory budget (<left> of <budget> bytes left)".
std::string over_budget_text();

// Bytes held from the budget for as long as the hold lives (a decoding's
// buffers); moves, never copies.
struct BudgetHold {
    uint64_t bytes = 0;
    BudgetHold() = default;
    BudgetHold(const BudgetHold&) = delete;
    BudgetHold& operator=(const BudgetHold&) = delete;
    BudgetHold(BudgetHold&& other) noexcept : bytes(other.bytes) { other.bytes = 0; }
    BudgetHold& operator=(BudgetHold&& other) noexcept;
    // Most holds end empty (a print of text that needed no copy): those
    // make no call and touch no shared count.
    ~BudgetHold() {
        if (bytes != 0) release();
    }
    // Takes `more` bytes besides those held; false, taking nothing, when they don't fit.
    bool take(uint64_t more);
    void release();
};
