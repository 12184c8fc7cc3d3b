// The engine's random generator: exact sequences, scaling at the ends of the
// range, and clock reseeding.
//
// The expected words were computed once, outside this code, from the
// algorithm's definition (xorshift with shifts 7, 13, 6 over five words,
// output (2y + 1) * v, seeding by adding seed >> 1, 3, 5, 7 to the published
// default words).
#include "core/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/time.h"
#include "process_state.h"

namespace {

struct SeededSequence {
    bool seeded;  // false: the default state, before any seeding
    uint32_t seed;
    std::vector<uint32_t> words;
};

const SeededSequence known_sequences[] = {
    {false, 0, {2693114382u, 1871987772u, 32100770u, 4202866671u, 588683182u, 770534463u}},
    {true, 0, {3427463543u, 3753203277u, 1892751491u, 722511188u, 3036092711u, 1711970890u}},
    {true, 1, {487840268u, 1746397606u, 2373279672u, 3585689189u, 4293933936u, 608977838u}},
    {true, 12345, {2557987068u, 3714474345u, 3604599146u, 669158539u, 235899245u, 4046025048u}},
    {true, 0x80000000u, {2890592631u, 3946141261u, 334567555u, 1259906388u, 3764197671u, 2149096010u}},
    {true, 0xFFFFFFFFu, {3999578628u, 3192306679u, 3061350248u, 2322860572u, 1024681104u, 1622843246u}},
};

// A state whose next draw has all 32 bits set: y' = z = 0 makes the factor
// 1, and x = 0 with v = 0x3F03F03F makes the new v all ones.
constexpr RngState largest_draw_next = {0, 5, 0, 7, 0x3F03F03Fu};

// Restores the generator after each test, so no test sees another's draws.
class Rng : public ProcessStateTest {
protected:
    void SetUp() override { saved = rng_get_state(); }
    void TearDown() override { rng_set_state(saved); }
    RngState saved{};
};

}  // namespace

TEST_F(Rng, KnownSequences) {
    for (const SeededSequence& s : known_sequences) {
        if (s.seeded) rng_seed(s.seed);
        else rng_set_state(rng_default_state);
        for (size_t i = 0; i < s.words.size(); ++i)
            EXPECT_EQ(rng_next(), s.words[i])
                << (s.seeded ? "seed " + std::to_string(s.seed) : std::string("default state")) << ", draw " << i;
    }
}

TEST_F(Rng, DefaultWords) {
    const RngState d = rng_default_state;
    EXPECT_EQ(d.x, 123456789u);
    EXPECT_EQ(d.y, 362436069u);
    EXPECT_EQ(d.z, 521288629u);
    EXPECT_EQ(d.w, 88675123u);
    EXPECT_EQ(d.v, 886756453u);
}

TEST_F(Rng, SameSeedSameSequence) {
    rng_seed(777);
    std::vector<uint32_t> first;
    for (int i = 0; i < 100; ++i) first.push_back(rng_next());
    rng_seed(777);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(rng_next(), first[i]) << "draw " << i;
}

TEST_F(Rng, ScaledDrawsReachBothEnds) {
    rng_set_state(largest_draw_next);
    EXPECT_EQ(rng_scaled(10), 10.0);
    rng_set_state(largest_draw_next);
    EXPECT_EQ(rng_floor_scaled(1), 1);  // irnd(1) gives 1 only for this draw
    rng_set_state(largest_draw_next);
    EXPECT_EQ(rng_floor_scaled(-7), -7);
    rng_set_state(largest_draw_next);
    EXPECT_EQ(rng_below(10), 0xFFFFFFFFu % 10);

    // Every other draw of irnd(1) is 0.
    rng_seed(99);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(rng_floor_scaled(1), 0) << "draw " << i;
}

TEST_F(Rng, ScaledDrawsFromSeed) {
    // Seed 2024: draws 4 to 6 scaled by 10, 7 to 9 floored at 6 (values
    // computed independently with the division by 2^32 - 1).
    rng_seed(2024);
    for (int i = 0; i < 3; ++i) rng_next();
    EXPECT_DOUBLE_EQ(rng_scaled(10), 2.323456728440583);
    EXPECT_DOUBLE_EQ(rng_scaled(10), 1.4094651074636413);
    EXPECT_DOUBLE_EQ(rng_scaled(10), 7.321178775122663);
    EXPECT_EQ(rng_floor_scaled(6), 0);
    EXPECT_EQ(rng_floor_scaled(6), 3);
    EXPECT_EQ(rng_floor_scaled(6), 1);
}

TEST_F(Rng, OutOfRangeScalesAndZeroModulus) {
    rng_set_state(largest_draw_next);
    EXPECT_EQ(rng_floor_scaled(1e12), INT32_MIN);  // too large for 32 bits
    rng_seed(5);
    EXPECT_EQ(rng_below(0), 0u);  // must not divide by zero
    EXPECT_EQ(rng_below(1), 0u);
}

// A reseed seeds from draw XOR (game milliseconds + counter + wall seconds).
// Two reseeds from the same state within the same millisecond and second
// still differ, by exactly the counter's step.
TEST_F(Rng, ReseedFromClockMixesInTheCounter) {
    const RngState start = {11, 22, 33, 44, 55};
    rng_set_state(start);
    const uint32_t draw = rng_next();

    for (int attempt = 0; attempt < 20; ++attempt) {
        const double t0 = get_time();
        const int64_t w0 = raw_time();
        rng_set_state(start);
        rng_reseed_from_clock();
        const RngState first = rng_get_state();
        rng_set_state(start);
        rng_reseed_from_clock();
        const RngState second = rng_get_state();
        if (get_time() != t0 || raw_time() != w0) continue;  // the clock moved: try again

        // Each state is one that seeding produces.
        for (const RngState& s : {first, second}) {
            rng_seed(s.x);
            const RngState reseeded = rng_get_state();
            EXPECT_EQ(reseeded.y, s.y);
            EXPECT_EQ(reseeded.v, s.v);
        }
        const uint32_t mix1 = first.x ^ draw;
        const uint32_t mix2 = second.x ^ draw;
        EXPECT_EQ(mix2 - mix1, 1u) << "the reseed counter must make back-to-back reseeds differ";
        const uint32_t clock_part = uint32_t(t0 * 1000) + uint32_t(w0);
        EXPECT_LT(mix1 - clock_part, 1000000u) << "the seed must be the draw XOR (ms + counter + wall)";
        return;
    }
    GTEST_SKIP() << "the clock never held still for two reseeds";
}
