// Allocations above a size made fatal, for the fuzz loops of readers under
// AddressSanitizer: a reader that reserves what a header declares before
// checking it against the memory budget aborts the test there, naming the
// size, instead of passing because the machine happened to have the memory.
// In the plain build the scope does nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifdef ZELTO_SANITIZED
// The sanitizer runtime's own function; GCC ships no header declaring it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace allocation_limit_detail {

inline std::atomic<size_t> fatal_size{SIZE_MAX};

inline void check_allocation(const volatile void*, size_t size) {
    if (size > fatal_size.load(std::memory_order_relaxed)) {
        std::fprintf(stderr, "fatal allocation of %zu bytes, above the test's limit of %zu\n", size,
                     fatal_size.load());
        std::abort();
    }
}

inline void free_ignored(const volatile void*) {}

}  // namespace allocation_limit_detail

// Allocations of more than `limit` bytes abort the process while this lives.
struct FatalAllocationsAbove {
    explicit FatalAllocationsAbove(size_t limit) {
#ifdef ZELTO_SANITIZED
        // The sanitizer keeps a few hooks for the whole process and never
        // removes one: installed once, switched by the limit.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(
                                          allocation_limit_detail::check_allocation,
                                          allocation_limit_detail::free_ignored) != 0;
        (void)installed;
#endif
        allocation_limit_detail::fatal_size = limit;
    }
    ~FatalAllocationsAbove() { allocation_limit_detail::fatal_size = SIZE_MAX; }
    FatalAllocationsAbove(const FatalAllocationsAbove&) = delete;
    FatalAllocationsAbove& operator=(const FatalAllocationsAbove&) = delete;
};
