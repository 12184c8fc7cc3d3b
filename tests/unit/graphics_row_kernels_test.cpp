// The row kernels against byte-by-byte models, in every form (the widest
// this processor has, AVX2, portable), over every length up to
// a few vectors and every start address within a vector, with guard bytes
// around the row that must stay as they were.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/row_kernels.h"

namespace {

constexpr int guard = 40;
constexpr int longest = 140;  // a few 32-byte vectors and a tail of every size

// Each form in turn: the widest this processor has, AVX2 at most, portable.
struct KernelsLimit {
    RowKernelLimit limit;
    const char* name;
};
const KernelsLimit limits[] = {
    {RowKernelLimit::widest, "widest kernels"},
    {RowKernelLimit::avx2, "AVX2 kernels at most"},
    {RowKernelLimit::portable, "portable kernels"},
};

// Restores the widest kernels however a test ends.
struct Kernels {
    explicit Kernels(RowKernelLimit limit) { limit_row_kernels(limit); }
    ~Kernels() { limit_row_kernels(RowKernelLimit::widest); }
};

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
    for (const KernelsLimit& form : limits) {
        const Kernels kernels(form.limit);
        for (const FillCase& c : fill_cases)
            for (int start = 0; start < 32; ++start)
                for (int n = 0; n <= longest; ++n) {
                    const uint64_t word = uint64_t(rng()) << 32 | rng();
                    std::vector<uint8_t> got = random_bytes(rng, guard + longest + guard), want = got;
                    fill_word(got.data() + guard + start, n, word, c.keep);
                    model_fill(want.data() + guard + start, n, word, c.keep);
                    ASSERT_EQ(got, want) << c.what << ", start " << start << ", " << n << " bytes"
                                         << ", " << form.name;
                }
    }
}

TEST(RowKernels, LookupBytesMatchesTheModelAtEveryLengthAndStart) {
    std::mt19937 rng(12);
    std::vector<uint8_t> table = random_bytes(rng, 256);
    for (const KernelsLimit& form : limits) {
        const Kernels kernels(form.limit);
        for (int start = 0; start < 32; ++start)
            for (int n = 0; n <= longest; ++n) {
                std::vector<uint8_t> got = random_bytes(rng, guard + longest + guard), want = got;
                lookup_bytes(got.data() + guard + start, n, table.data());
                for (int i = 0; i < n; ++i) want[guard + start + i] = table[want[guard + start + i]];
                ASSERT_EQ(got, want) << "start " << start << ", " << n << " bytes" << ", " << form.name;
            }
    }
}

// Colours with four different bytes each, so a byte taken from the wrong
// plane or a colour from the wrong pixel shows.
TEST(RowKernels, ConvertIndicesMatchesTheModelAtEveryLength) {
    std::mt19937 rng(14);
    uint32_t colours[256];
    for (uint32_t& c : colours) c = rng();
    for (const KernelsLimit& form : limits) {
        const Kernels kernels(form.limit);
        for (int start = 0; start < 4; ++start)
            for (int n = 0; n <= 2 * longest; ++n) {
                const std::vector<uint8_t> in = random_bytes(rng, size_t(start + n));
                std::vector<uint32_t> got(size_t(guard + n + guard), 0xDEADBEEFu), want = got;
                convert_indices(in.data() + start, size_t(n), colours, got.data() + guard);
                for (int i = 0; i < n; ++i) want[size_t(guard + i)] = colours[in[size_t(start + i)]];
                ASSERT_EQ(got, want) << "start " << start << ", " << n << " indices, " << form.name;
            }
    }
}

// Blocks of rows: each row with its own word (four rows repeat), rows that
// keep every byte untouched, and the bytes between rows untouched.
TEST(RowKernels, BlocksOfRowsMatchTheModel) {
    std::mt19937 rng(13);
    std::vector<uint8_t> table = random_bytes(rng, 256);
    constexpr int stride = 97, rows = 7;
    for (const KernelsLimit& form : limits) {
        const Kernels kernels(form.limit);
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
            ASSERT_EQ(got, want) << "fill, " << n << " bytes" << ", " << form.name;

            lookup_rows(got.data() + start, stride, n, rows, table.data());
            for (int r = 0; r < rows; ++r)
                for (int i = 0; i < n; ++i) want[r * stride + start + i] = table[want[r * stride + start + i]];
            ASSERT_EQ(got, want) << "lookup, " << n << " bytes" << ", " << form.name;
        }
    }
}

}  // namespace
