// The row kernels against byte-by-byte models, in every tier this
// processor has, over every length up to
// a few vectors and every start address within a vector, with guard bytes
// around the row that must stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/row_kernels.h"
#include "kernel_tiers.h"
#include "log_capture.h"

namespace {

constexpr int guard = 40;
constexpr int longest = 140;  // a few 32-byte vectors and a tail of every size

std::vector<uint8_t> random_bytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    return bytes;
}

void model_fill(uint8_t* p, int n, uint64_t word, uint64_t keep) {
    for (int i = 0; i < n; ++i) {
        const unsigned shift = unsigned(i & 7) * 8;
        if (((keep >> shift) & 0xFF) == 0) p[i] = uint8_t(word >> shift);
    }
}

struct FillCase {
    const char* what;
    uint64_t keep;
};

const FillCase fill_cases[] = {
    {"every byte", 0},
    {"every other byte kept", 0xFF00FF00FF00FF00ull},
    {"one byte of eight written", 0xFFFFFFFFFFFF00FFull},
    {"uneven mask", 0x00FFFF0000FF00FFull},
};

TEST(RowKernels, FillWordMatchesTheModelAtEveryLengthAndStart) {
    std::mt19937 rng(11);
    for (const KernelTier tier : processor_kernel_tiers()) {
        const KernelTierLimit kernels(tier);
        for (const FillCase& c : fill_cases)
            for (int start = 0; start < 32; ++start)
                for (int n = 0; n <= longest; ++n) {
                    const uint64_t word = uint64_t(rng()) << 32 | rng();
                    std::vector<uint8_t> got = random_bytes(rng, guard + longest + guard), want = got;
                    fill_word(got.data() + guard + start, n, word, c.keep);
                    model_fill(want.data() + guard + start, n, word, c.keep);
                    ASSERT_EQ(got, want) << c.what << ", start " << start << ", " << n << " bytes"
                                         << ", " << kernel_tier_name(tier) << " kernels";
                }
    }
}

TEST(RowKernels, LookupBytesMatchesTheModelAtEveryLengthAndStart) {
    std::mt19937 rng(12);
    std::vector<uint8_t> table = random_bytes(rng, 256);
    for (const KernelTier tier : processor_kernel_tiers()) {
        const KernelTierLimit kernels(tier);
        for (int start = 0; start < 32; ++start)
            for (int n = 0; n <= longest; ++n) {
                std::vector<uint8_t> got = random_bytes(rng, guard + longest + guard), want = got;
                lookup_bytes(got.data() + guard + start, n, table.data());
                for (int i = 0; i < n; ++i) want[guard + start + i] = table[want[guard + start + i]];
                ASSERT_EQ(got, want) << "start " << start << ", " << n << " bytes" << ", " << kernel_tier_name(tier) << " kernels";
            }
    }
}

// Colours with four different bytes each, so a byte taken from the wrong
// plane or a colour from the wrong pixel shows.
TEST(RowKernels, ConvertIndicesMatchesTheModelAtEveryLength) {
    std::mt19937 rng(14);
    uint32_t colours[256];
    for (uint32_t& c : colours) c = rng();
    for (const KernelTier tier : processor_kernel_tiers()) {
        const KernelTierLimit kernels(tier);
        for (int start = 0; start < 4; ++start)
            for (int n = 0; n <= 2 * longest; ++n) {
                const std::vector<uint8_t> in = random_bytes(rng, size_t(start + n));
                std::vector<uint32_t> got(size_t(guard + n + guard), 0xDEADBEEFu), want = got;
                convert_indices(in.data() + start, size_t(n), colours, got.data() + guard);
                for (int i = 0; i < n; ++i) want[size_t(guard + i)] = colours[in[size_t(start + i)]];
                ASSERT_EQ(got, want) << "start " << start << ", " << n << " indices, " << kernel_tier_name(tier) << " kernels";
            }
    }
}

// Blocks of rows: each row with its own word (four rows repeat), rows that
// keep every byte untouched, and the bytes between rows untouched.
TEST(RowKernels, BlocksOfRowsMatchTheModel) {
    std::mt19937 rng(13);
    std::vector<uint8_t> table = random_bytes(rng, 256);
    constexpr int stride = 97, rows = 7;
    for (const KernelTier tier : processor_kernel_tiers()) {
        const KernelTierLimit kernels(tier);
        for (const int n : {0, 1, 7, 8, 31, 32, 33, 63, 64, 65, 90, 97}) {
            const int start = int(rng() % uint32_t(stride - n + 1));
            uint64_t words[4], keeps[4];
            for (int k = 0; k < 4; ++k) {
                words[k] = uint64_t(rng()) << 32 | rng();
                keeps[k] = fill_cases[k].keep;
            }
            keeps[2] = ~0ull;  // a row of the pattern that writes nothing
            std::vector<uint8_t> got = random_bytes(rng, size_t(stride) * rows), want = got;
            fill_word_rows(got.data() + start, stride, n, rows, words, keeps);
            for (int r = 0; r < rows; ++r)
                model_fill(want.data() + r * stride + start, n, words[r & 3], keeps[r & 3]);
            ASSERT_EQ(got, want) << "fill, " << n << " bytes" << ", " << kernel_tier_name(tier) << " kernels";

            lookup_rows(got.data() + start, stride, n, rows, table.data());
            for (int r = 0; r < rows; ++r)
                for (int i = 0; i < n; ++i) want[r * stride + start + i] = table[want[r * stride + start + i]];
            ASSERT_EQ(got, want) << "lookup, " << n << " bytes" << ", " << kernel_tier_name(tier) << " kernels";
        }
    }
}

}  // namespace

// Ink under a bitmap: every width up to a few vectors, every bit offset of
// the first row, rows whose bits run on from the row before at uneven
// counts, and room from exactly the row to more than a vector past it.
// Bytes whose bit is clear, bytes past the row and the guards stay.
TEST(RowKernels, InkUnderBitsMatchesTheModel) {
    std::mt19937 rng(15);
    constexpr int rows = 3;
    for (const KernelTier tier : processor_kernel_tiers()) {
        const KernelTierLimit kernels(tier);
        for (int n = 1; n <= longest; ++n)
            for (uint32_t offset = 0; offset < 8; ++offset)
                for (const int extra_room : {0, 5, 40}) {
                    const uint32_t bits_per_row = uint32_t(n) + rng() % 9;
                    // Eight readable bytes past the last bit, as the kernel asks.
                    const std::vector<uint8_t> bits = random_bytes(rng, (offset + bits_per_row * rows + 7) / 8 + 8);
                    const int stride = n + extra_room + 3;
                    std::vector<uint8_t> got = random_bytes(rng, size_t(guard + stride * rows + guard)), want = got;
                    const uint8_t ink = uint8_t(rng());
                    ink_under_bits(got.data() + guard, size_t(stride), n, rows, bits.data(), offset, bits_per_row, ink,
                                   n + extra_room);
                    for (int r = 0; r < rows; ++r)
                        for (int i = 0; i < n; ++i) {
                            const uint32_t index = offset + uint32_t(r) * bits_per_row + uint32_t(i);
                            if ((bits[index >> 3] >> (index & 7)) & 1) want[size_t(guard + r * stride + i)] = ink;
                        }
                    ASSERT_EQ(got, want) << n << " pixels, bit offset " << offset << ", " << bits_per_row
                                         << " bits a row, room " << n + extra_room << ", " << kernel_tier_name(tier) << " kernels";
                }
    }
}

// Keyed rows: every width up to a few vectors, forwards and mirrored, keyed
// and plain, with the source stepping down or (flipped vertically) up.
// Sources hold the key often, so runs of kept and copied bytes of every
// length occur.
TEST(RowKernels, KeyRowsMatchTheModel) {
    std::mt19937 rng(16);
    constexpr int rows = 3, src_stride = longest + 2 * guard;
    for (const KernelTier tier : processor_kernel_tiers()) {
        const KernelTierLimit kernels(tier);
        for (const bool keyed : {true, false})
            for (const bool mirrored : {false, true})
                for (const bool upwards : {false, true})
                    for (int n = 1; n <= longest; ++n) {
                        const uint8_t key = uint8_t(rng());
                        std::vector<uint8_t> src = random_bytes(rng, size_t(src_stride * rows));
                        for (uint8_t& b : src)
                            if (rng() % 3 == 0) b = key;
                        const int start = int(rng() % 32), dst_stride = n + start + 5;
                        std::vector<uint8_t> got = random_bytes(rng, size_t(guard + dst_stride * rows + guard)),
                                             want = got;
                        // Row r's first source byte; a mirrored row reads leftwards from it.
                        auto row_start = [&](int r) {
                            return src.data() + (upwards ? rows - 1 - r : r) * src_stride + guard +
                                   (mirrored ? n - 1 : 0);
                        };
                        key_rows(got.data() + guard + start, size_t(dst_stride), row_start(0),
                                 upwards ? -src_stride : src_stride, n, rows, key, keyed, mirrored);
                        for (int r = 0; r < rows; ++r)
                            for (int i = 0; i < n; ++i) {
                                const uint8_t s = mirrored ? row_start(r)[-i] : row_start(r)[i];
                                if (!keyed || s != key) want[size_t(guard + r * dst_stride + start + i)] = s;
                            }
                        ASSERT_EQ(got, want) << n << " pixels, " << (keyed ? "keyed" : "plain")
                                             << (mirrored ? ", mirrored" : "") << (upwards ? ", upwards" : "") << ", "
                                             << kernel_tier_name(tier) << " kernels";
                    }
    }
}

// Runs of glyphs that place puts into a target of rows × stride random
// bytes, each run written in one call in every kernel form, against the
// model: each set bit of a glyph's w × h bitmap becomes the ink.
void check_glyph_runs(uint32_t seed, int stride, int rows, int runs, uint8_t ink,
                      const std::function<void(std::mt19937&, uint8_t*, std::vector<InkGlyph>&)>& place) {
    std::mt19937 rng(seed);
    for (const KernelTier tier : processor_kernel_tiers()) {
        const KernelTierLimit kernels(tier);
        for (int run = 0; run < runs; ++run) {
            std::vector<uint8_t> got = random_bytes(rng, size_t(stride * rows + guard));
            std::vector<InkGlyph> glyphs;
            place(rng, got.data(), glyphs);
            std::vector<uint8_t> want = got;
            for (const InkGlyph& g : glyphs)
                for (uint32_t r = 0; r < g.h; ++r)
                    for (uint32_t i = 0; i < g.w; ++i)
                        if ((g.bitmap >> (r * g.w + i)) & 1) want[size_t(g.p - got.data()) + r * stride + i] = ink;
            ink_under_glyphs(glyphs.data(), glyphs.size(), size_t(stride), ink);
            ASSERT_EQ(got, want) << "run " << run << " of " << glyphs.size() << " glyphs, " << kernel_tier_name(tier) << " kernels";
        }
    }
}

// Lines of glyphs 8 pixels apart, as a font of 8-pixel cells prints them:
// strips of every length up to past 8 glyphs, broken by a glyph out of
// step, one taller than 8 rows, or one wider than its cell (overlapping
// the next), each glyph's bits past its rows set, all against the model.
TEST(RowKernels, InkUnderGlyphsInLinesMatchesTheModel) {
    constexpr int stride = 100, rows = 24;
    check_glyph_runs(20, stride, rows, 400, 0x3A, [](std::mt19937& rng, uint8_t* target, std::vector<InkGlyph>& glyphs) {
        size_t at = size_t(rng() % 4) * stride + rng() % 8;
        for (int k = int(1 + rng() % 12); k > 0; --k) {
            const int shape = int(rng() % 8);
            // Mostly a cell of up to 8 × 8; now and then taller or wider.
            uint32_t w = 1 + rng() % 8, h = 1 + rng() % 8;
            if (shape == 0) {
                w = 1 + rng() % 6;
                h = 9 + rng() % (64 / w - 8);
            }
            if (at % stride + 8 > stride || at / stride + h > rows) break;
            glyphs.push_back({target + at, uint64_t(rng()) << 32 | rng(), uint8_t(w), uint8_t(h)});
            // The next glyph: 8 to the right, or out of step now and then.
            at += shape == 1 ? 8 + rng() % 3 - 1 : shape == 2 ? stride : 8;
        }
    });
}

// The 8-pixel keyed kernel: every row count up to past a cell, sources
// stepping down or up, keys of 0 and of other values (the bytes a vector
// holds past the row's 8 must never be written), against the same model
// as the general kernel.
TEST(RowKernels, KeyRowsOfEightMatchTheModel) {
    std::mt19937 rng(19);
    constexpr int src_stride = 8 + 2 * guard;
    for (const KernelTier tier : processor_kernel_tiers()) {
        const KernelTierLimit kernels(tier);
        for (const bool upwards : {false, true})
            for (const int key : {0, 1, 0x80, 0xFF, -1})
                for (int rows = 1; rows <= 10; ++rows) {
                    const uint8_t k = key < 0 ? uint8_t(rng()) : uint8_t(key);
                    std::vector<uint8_t> src = random_bytes(rng, size_t(src_stride * rows));
                    for (uint8_t& b : src)
                        if (rng() % 3 == 0) b = k;
                    const int start = int(rng() % 32), dst_stride = 8 + start + int(rng() % 9);
                    std::vector<uint8_t> got = random_bytes(rng, size_t(guard + dst_stride * rows + guard)),
                                         want = got;
                    auto row_start = [&](int r) { return src.data() + (upwards ? rows - 1 - r : r) * src_stride + guard; };
                    key_rows8(got.data() + guard + start, size_t(dst_stride), row_start(0),
                              upwards ? -src_stride : src_stride, rows, k);
                    for (int r = 0; r < rows; ++r)
                        for (int i = 0; i < 8; ++i)
                            if (row_start(r)[i] != k) want[size_t(guard + r * dst_stride + start + i)] = row_start(r)[i];
                    ASSERT_EQ(got, want) << rows << " rows, key " << int(k) << (upwards ? ", upwards" : "") << ", "
                                         << kernel_tier_name(tier) << " kernels";
                }
    }
}

// A run of glyphs in one call, each of 1 to 8 columns and as many rows as
// its word holds, some overlapping others.
TEST(RowKernels, InkUnderGlyphsMatchesTheModel) {
    constexpr int stride = 40, rows = 12;
    check_glyph_runs(18, stride, rows, 200, 0xC5, [](std::mt19937& rng, uint8_t* target, std::vector<InkGlyph>& glyphs) {
        for (int k = int(rng() % 6); k > 0; --k) {
            const uint32_t w = 1 + rng() % 8, h = 1 + rng() % std::min<uint32_t>(8, 64 / w);
            const size_t at = size_t(rng() % uint32_t(rows - int(h) + 1)) * stride + rng() % (stride - 8 + 1);
            glyphs.push_back({target + at, uint64_t(rng()) << 32 | rng(), uint8_t(w), uint8_t(h)});
        }
    });
}

// ZELTO_KERNELS caps the tier for the rest of the run, limits included: a
// known tier the processor has is taken without a word, anything else is
// warned about and changes nothing.
TEST(RowKernels, TheCapNamesATierOrIsWarnedAboutAndIgnored) {
    struct Uncap {
        ~Uncap() { cap_row_kernels(nullptr); }
    } uncap;
    cap_row_kernels(nullptr);
    const KernelTier widest = row_kernel_tier();
    EXPECT_EQ(widest, processor_kernel_tiers().front());
    const bool has_avx512 = processor_has_kernel_tier(KernelTier::avx512);
    const bool has_avx2 = processor_has_kernel_tier(KernelTier::avx2);
    struct Case {
        const char* value;
        const char* warning;  // the start of the one line logged, or null
        KernelTier tier;      // in use afterwards, limited to nothing
    };
    const Case cases[] = {
        {"portable", nullptr, KernelTier::portable},
        {"avx2", has_avx2 ? nullptr : "ZELTO_KERNELS: this processor has no avx2 kernels",
         has_avx2 ? KernelTier::avx2 : widest},
        {"avx512", has_avx512 ? nullptr : "ZELTO_KERNELS: this processor has no avx512 kernels",
         has_avx512 ? KernelTier::avx512 : widest},
        {"AVX2", "ZELTO_KERNELS: unknown tier 'AVX2' (portable, avx2 or avx512)", widest},
        {"sse4", "ZELTO_KERNELS: unknown tier 'sse4' (portable, avx2 or avx512)", widest},
        {"", nullptr, widest},
    };
    for (const Case& c : cases) {
        cap_row_kernels(nullptr);
        const auto lines = logged([&] { cap_row_kernels(c.value); });
        if (c.warning) {
            ASSERT_EQ(lines.size(), 1u) << "'" << c.value << "'";
            EXPECT_NE(lines[0].find(c.warning), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << "'" << c.value << "': " << (lines.empty() ? "" : lines[0]);
        }
        EXPECT_EQ(row_kernel_tier(), c.tier) << "'" << c.value << "'";
        // Limits stay under the cap: asking for the widest again does not lift it.
        limit_row_kernels(widest_kernel_tier);
        EXPECT_EQ(row_kernel_tier(), c.tier) << "'" << c.value << "', limited to the widest";
        limit_row_kernels(KernelTier::portable);
        EXPECT_EQ(row_kernel_tier(), KernelTier::portable) << "'" << c.value << "', limited to portable";
        limit_row_kernels(widest_kernel_tier);
    }
}
