// The kernel tiers of kernel_tiers.def this processor has, for tests that
// run each in turn: a fault in a narrower tier cannot hide on a machine that
// has a wider one.
#pragma once

#include <vector>

#include "graphics/row_kernels.h"

// Widest first.
inline std::vector<KernelTier> processor_kernel_tiers() {
    std::vector<KernelTier> tiers;
    for (int t = kernel_tier_count - 1; t >= 0; --t)
        if (processor_has_kernel_tier(KernelTier(t))) tiers.push_back(KernelTier(t));
    return tiers;
}

// The kernels limited to one tier while this lives, the limit lifted
// however a test ends.
struct KernelTierLimit {
    explicit KernelTierLimit(KernelTier tier) { limit_row_kernels(tier); }
    ~KernelTierLimit() { limit_row_kernels(widest_kernel_tier); }
    KernelTierLimit(const KernelTierLimit&) = delete;
    KernelTierLimit& operator=(const KernelTierLimit&) = delete;
};
