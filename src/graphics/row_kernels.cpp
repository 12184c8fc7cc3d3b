// Row-wide byte lookup and word fill, with AVX2 paths where the processor
// has them and portable loops elsewhere.
//
// The AVX2 lookup looks 32 bytes up at once with vpshufb, which only indexes
// 16 entries: the table is taken as 16 slices of 16 bytes, and slice h
// contributes exactly the bytes whose high nibble is h. vpshufb writes 0
// wherever bit 7 of the index is set, so an index whose bit 7 is clear only
// for those bytes (slice_index) makes OR-ing the 16 slice lookups give each
// byte its one table entry.
#include "graphics/row_kernels.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZELTO_HAVE_AVX2_PATH 1
#endif

namespace {

void lookup_bytes_scalar(uint8_t* p, int32_t n, const uint8_t* table) {
    for (int32_t i = 0; i < n; ++i) p[i] = table[p[i]];
}

// From byte i on, n bytes in all; byte i takes byte (i & 7) of the word.
void fill_word_scalar(uint8_t* p, int32_t i, int32_t n, uint64_t word, uint64_t keep) {
    for (; i + 8 <= n; i += 8) {
        uint64_t old;
        std::memcpy(&old, p + i, 8);
        const uint64_t merged = (old & keep) | (word & ~keep);
        std::memcpy(p + i, &merged, 8);
    }
    for (; i < n; ++i) {
        const unsigned shift = unsigned(i & 7) * 8;
        if (!((keep >> shift) & 0xFF)) p[i] = uint8_t(word >> shift);
    }
}

void fill_word_portable(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) { fill_word_scalar(p, 0, n, word, keep); }

#ifdef ZELTO_HAVE_AVX2_PATH

// Slice h picks out the bytes d with 16h <= d < 16h + 16: (d - 16h) wraps
// to 16 or more for every other d, and the saturating + 0x70 then sets bit 7.
__attribute__((target("avx2"))) inline __m256i slice_index(__m256i shifted) {
    return _mm256_adds_epu8(shifted, _mm256_set1_epi8(0x70));
}

// Two 32-byte blocks per step: two independent dependency chains, and each
// slice is loaded once for both.
__attribute__((target("avx2"))) void lookup_bytes_avx2(uint8_t* p, int32_t n, const uint8_t* table) {
    const __m256i step = _mm256_set1_epi8(16);
    int32_t i = 0;
    for (; i + 64 <= n; i += 64) {
        __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        __m256i r0 = _mm256_setzero_si256(), r1 = _mm256_setzero_si256();
        for (int h = 0; h < 16; ++h) {
            const __m256i slice =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * h)));
            r0 = _mm256_or_si256(r0, _mm256_shuffle_epi8(slice, slice_index(x0)));
            r1 = _mm256_or_si256(r1, _mm256_shuffle_epi8(slice, slice_index(x1)));
            x0 = _mm256_sub_epi8(x0, step);
            x1 = _mm256_sub_epi8(x1, step);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), r0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 32), r1);
    }
    // Clean upper halves before plain SSE code runs again (the compiler
    // leaves them dirty when it turns the call below into a jump).
    _mm256_zeroupper();
    lookup_bytes_scalar(p + i, n - i, table);
}

// 32 bytes per store, the word repeated four times in each.
__attribute__((target("avx2"))) void fill_word_avx2(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) {
    const __m256i wide_word = _mm256_set1_epi64x(int64_t(word));
    int32_t i = 0;
    if (keep == 0) {
        for (; i + 32 <= n; i += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), wide_word);
    } else {
        const __m256i wide_keep = _mm256_set1_epi64x(int64_t(keep));
        const __m256i fresh = _mm256_andnot_si256(wide_keep, wide_word);
        for (; i + 32 <= n; i += 32) {
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i),
                                _mm256_or_si256(_mm256_and_si256(old, wide_keep), fresh));
        }
    }
    _mm256_zeroupper();
    if (i < n) fill_word_scalar(p, i, n, word, keep);
}

#endif

struct RowKernels {
    void (*lookup)(uint8_t*, int32_t, const uint8_t*) = lookup_bytes_scalar;
    void (*fill)(uint8_t*, int32_t, uint64_t, uint64_t) = fill_word_portable;
};

RowKernels choose_kernels() {
    RowKernels kernels;
#ifdef ZELTO_HAVE_AVX2_PATH
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        kernels.lookup = lookup_bytes_avx2;
        kernels.fill = fill_word_avx2;
    }
#endif
    return kernels;
}

const RowKernels kernels = choose_kernels();

}  // namespace

void lookup_bytes(uint8_t* p, int32_t n, const uint8_t* table) { kernels.lookup(p, n, table); }

void fill_word(uint8_t* p, int32_t n, uint64_t word, uint64_t keep) { kernels.fill(p, n, word, keep); }
