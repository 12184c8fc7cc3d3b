/*
 * Queries the system on each call; a 0 means there is no figure to go by, not that no memory is
 * available.
 */
#include "platform/memory_limits.h"

#include <sys/resource.h>
#include <unistd.h>

uint64_t physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    // Widened before multiplying, so a 32-bit long can't overflow.
    return uint64_t(pages) * uint64_t(page_size);
}

uint64_t address_space_limit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return uint64_t(limit.rlim_cur);
}
