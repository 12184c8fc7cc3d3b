// The kernels' table, chosen from what the processor has, the cap
// ZELTO_KERNELS sets for the run and the tests' limit, and the calls
// through it.
#include "graphics/row_kernels.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/log.h"
#include "graphics/kernel_table.h"

namespace {

// What the processor has, widest last.
RowKernelLimit processor_limit() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return RowKernelLimit::portable;
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2"))
        return RowKernelLimit::widest;
    return RowKernelLimit::avx2;
#else
    return RowKernelLimit::portable;
#endif
}

// The narrower of two limits (widest is the widest).
RowKernelLimit narrower(RowKernelLimit a, RowKernelLimit b) { return int(a) > int(b) ? a : b; }

// The table for a limit, narrowed to what the processor has.
KernelTable choose_kernels(RowKernelLimit limit, RowKernelLimit& chosen) {
    chosen = narrower(limit, processor_limit());
    KernelTable table = portable_kernels();
    if (chosen != RowKernelLimit::portable) table = avx2_kernels(table);
    if (chosen == RowKernelLimit::widest) table = avx512_kernels(table);
    return table;
}

RowKernelLimit cap = RowKernelLimit::widest;
RowKernelLimit tier = RowKernelLimit::portable;
KernelTable kernels = choose_kernels(RowKernelLimit::widest, tier);

}  // namespace

uint64_t row_kernels_detail::version = 1;

void lookup_bytes(uint8_t* p, int32_t n, const uint8_t* table) { kernels.lookup_bytes(p, n, table); }

void lookup_rows(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* table) {
    kernels.lookup_rows(p, stride, n, rows, table);
}

void fill_word(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) { kernels.fill_word(p, n, word, keep); }

void fill_word_rows(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint64_t words[4],
                    const uint64_t keeps[4]) {
    kernels.fill_word_rows(p, stride, n, rows, words, keeps);
}

void convert_indices(const uint8_t* in, size_t n, const uint32_t* colours, uint32_t* out) {
    kernels.convert_indices(in, n, colours, out);
}

void ink_under_bits(uint8_t* p, size_t stride, int32_t n, int32_t rows, const uint8_t* bits, uint32_t first,
                    uint32_t bits_per_row, uint8_t ink, int32_t room) {
    kernels.ink_under_bits(p, stride, n, rows, bits, first, bits_per_row, ink, room);
}

void ink_under_glyphs(const InkGlyph* glyphs, size_t count, size_t stride, uint8_t ink) {
    kernels.ink_under_glyphs(glyphs, count, stride, ink);
}

void key_rows(uint8_t* dst, size_t dst_stride, const uint8_t* src, ptrdiff_t src_stride, int32_t n, int32_t rows,
              uint8_t key, bool keyed, bool mirrored) {
    key_rows_kernel(keyed, mirrored)(dst, dst_stride, src, src_stride, n, rows, key);
}

KeyRowsFn key_rows_kernel(bool keyed, bool mirrored) { return kernels.key_rows[int(keyed) * 2 + int(mirrored)]; }

KeyRows8Fn key_rows8_kernel() { return kernels.key_rows8; }

void limit_row_kernels(RowKernelLimit limit) {
    kernels = choose_kernels(narrower(limit, cap), tier);
    ++row_kernels_detail::version;
}

bool glyph_cells_kernel() { return kernels.ink_glyph_cells != nullptr; }

size_t ink_glyph_cells(const GlyphCellRun& run, const char16_t* units, size_t i, size_t end, int32_t& pen) {
    return kernels.ink_glyph_cells(run, units, i, end, pen);
}

const char* row_kernel_tier() {
    switch (tier) {
    case RowKernelLimit::widest: return "avx512";
    case RowKernelLimit::avx2: return "avx2";
    case RowKernelLimit::portable: break;
    }
    return "portable";
}

void cap_row_kernels(const char* value) {
    const std::string_view name = value ? value : "";
    RowKernelLimit wanted = RowKernelLimit::widest;  // also with no cap: the processor's own limit holds
    if (name == "portable") {
        wanted = RowKernelLimit::portable;
    } else if (name == "avx2") {
        wanted = RowKernelLimit::avx2;
    } else if (!name.empty() && name != "avx512") {
        log_warning("ZELTO_KERNELS: unknown tier '" + std::string(name) +
                    "' (portable, avx2 or avx512); the widest kernels the processor has are used.");
        return;
    }
    if (!name.empty() && narrower(wanted, processor_limit()) != wanted) {
        log_warning("ZELTO_KERNELS: this processor has no " + std::string(name) +
                    " kernels; the widest kernels it has are used.");
        return;
    }
    cap = wanted;
    limit_row_kernels(RowKernelLimit::widest);
}

void cap_row_kernels_from_environment() {
    static bool read = false;
    if (read) return;
    read = true;
    cap_row_kernels(std::getenv("ZELTO_KERNELS"));
}
