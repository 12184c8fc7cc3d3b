// The kernels' table, chosen from the tiers the processor has, the cap
// ZELTO_KERNELS sets for the run and the tests' limit.
#include "graphics/row_kernels.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/log.h"
#include "graphics/kernel_table.h"

namespace {

struct Tier {
    const char* name;
    KernelTable (*kernels)(const KernelTable& narrower);
    bool (*supported)();
};

constexpr Tier tiers[] = {
#define ZELTO_KERNEL_TIER(name, options) {#name, name##_kernels, name##_supported},
#include "graphics/kernel_tiers.def"
#undef ZELTO_KERNEL_TIER
};

// The widest tier the processor has. A tier is only ever had with every
// narrower one.
KernelTier processor_tier() {
    int widest = 0;
    while (widest + 1 < kernel_tier_count && tiers[widest + 1].supported()) ++widest;
    return KernelTier(widest);
}

KernelTier narrower(KernelTier a, KernelTier b) { return int(a) < int(b) ? a : b; }

// The table of the tier, narrowed to what the processor has, each tier's
// kernels over the narrower table.
KernelTable choose_kernels(KernelTier at_most, KernelTier& chosen) {
    chosen = narrower(at_most, processor_tier());
    KernelTable table{};
    for (int t = 0; t <= int(chosen); ++t) table = tiers[t].kernels(table);
    return table;
}

// The tier of a name of the list; false for none.
bool named_tier(std::string_view name, KernelTier& t) {
    for (int k = 0; k < kernel_tier_count; ++k) {
        if (name == tiers[k].name) {
            t = KernelTier(k);
            return true;
        }
    }
    return false;
}

// The cap ZELTO_KERNELS sets, read as the program starts, before anything
// draws: every program that draws holds to it, whether or not it starts
// the graphics (which reads it again to warn of a value it ignores).
KernelTier cap_from_environment() {
    const char* value = std::getenv("ZELTO_KERNELS");
    KernelTier t = widest_kernel_tier;
    if (!value || !*value || !named_tier(value, t) || !processor_has_kernel_tier(t)) return widest_kernel_tier;
    return t;
}

KernelTier cap = cap_from_environment();
KernelTier tier = KernelTier::portable;

}  // namespace

KernelTable row_kernels_detail::kernels = choose_kernels(cap, tier);

const char* kernel_tier_name(KernelTier t) { return tiers[int(t)].name; }

bool processor_has_kernel_tier(KernelTier t) { return int(t) <= int(processor_tier()); }

void limit_row_kernels(KernelTier at_most) {
    row_kernels_detail::kernels = choose_kernels(narrower(at_most, cap), tier);
}

KernelTier row_kernel_tier() { return tier; }

void cap_row_kernels(const char* value) {
    const std::string_view name = value ? value : "";
    KernelTier wanted = widest_kernel_tier;  // also with no cap: the processor's own limit holds
    if (!name.empty()) {
        if (!named_tier(name, wanted)) {
            std::string known;
            for (int k = 0; k < kernel_tier_count; ++k)
                known += std::string(k == 0 ? "" : k + 1 == kernel_tier_count ? " or " : ", ") + tiers[k].name;
            log_warning("ZELTO_KERNELS: unknown tier '" + std::string(name) + "' (" + known +
                        "); the widest kernels the processor has are used.");
            return;
        }
        if (!processor_has_kernel_tier(wanted)) {
            log_warning("ZELTO_KERNELS: this processor has no " + std::string(name) +
                        " kernels; the widest kernels it has are used.");
            return;
        }
    }
    cap = wanted;
    limit_row_kernels(widest_kernel_tier);
}

void cap_row_kernels_from_environment() {
    static bool read = false;
    if (read) return;
    read = true;
    cap_row_kernels(std::getenv("ZELTO_KERNELS"));
}
