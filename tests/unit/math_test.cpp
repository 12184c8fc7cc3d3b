// The turn-based cosine and the numeric helpers at the points that matter.
#include "core/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

struct Row {
    double in;
    double want;
};

}  // namespace

// Exact values: quarter turns land on the polynomial's exact points.
TEST(TurnMath, CosineAtQuarterTurnsIsExact) {
    // The large inputs show the rounding to single precision. Near 1e9 floats are 64 apart, so the
    // added quarter turn is lost and the result is 1, not 0. Likewise 16777217 and -16777216.5
    // round to whole turns, and 0.25 + 1e-12 rounds to exactly 0.25.
    const Row rows[] = {{0, 1},    {0.25, 0},  {0.5, -1},       {-0.25, 0},        {0.75, 0},
                        {1, 1},    {-1, 1},    {-0.5, -1},      {3.25, 0},         {16777217, 1},
                        {1e9 + 0.25, 1},       {-16777216.5, 1}, {0.25 + 1e-12, 0}};
    for (const Row& r : rows) EXPECT_EQ(cos_turns(r.in), r.want) << "cos_turns(" << r.in << ")";
}

TEST(TurnMath, SineIsCosineAQuarterTurnEarlier) {
    // For example, 0.75 turns is the cosine at 0.5, which is -1.
    const Row rows[] = {{0.25, 1}, {0, 0}, {-0.25, -1}, {0.5, 0}, {0.75, -1}, {1.25, 1}};
    for (const Row& r : rows) EXPECT_EQ(sin_turns(r.in), r.want) << "sin_turns(" << r.in << ")";
}

// Against the library cosine: the polynomial plus the single-precision angle
// stay within about 1e-5 everywhere in a turn and beyond.
TEST(TurnMath, CosineFollowsTheLibraryCosine) {
    double worst = 0;
    double worst_at = 0;
    for (int i = -20000; i <= 20000; ++i) {
        // Covers about -2 to 2 turns in steps of 0.0001; the small shift, up to 0.00018 either
        // way, moves samples off the regular grid.
        const double t = i / 10000.0 + 0.00003 * (i % 7);
        const double err = std::fabs(cos_turns(t) - std::cos(2 * M_PI * t));
        if (err > worst) worst = err, worst_at = t;
        EXPECT_LE(std::fabs(cos_turns(t)), 1.0) << "at " << t;
    }
    EXPECT_LT(worst, 2e-5) << "worst error at turns " << worst_at;
}

TEST(TurnMath, NonFiniteAngles) {
    EXPECT_TRUE(std::isnan(fast_cos_turns(nan_value)));
    EXPECT_TRUE(std::isnan(fast_cos_turns(inf_value)));
    EXPECT_TRUE(std::isnan(fast_cos_turns(-1e300)));  // beyond float's range: infinite once rounded
    EXPECT_EQ(fast_cos_turns(1e30), 1.0);               // finite at single precision: a whole turn
    // The plain versions turn a non-finite angle into 1 where the fast one gives NaN. Sine gives 1
    // too, not 0, since a quarter turn's shift leaves such an angle non-finite.
    for (double t : {nan_value, inf_value, -inf_value, 1e300}) {
        EXPECT_EQ(cos_turns(t), 1.0) << "cos_turns(" << t << ")";
        EXPECT_EQ(sin_turns(t), 1.0) << "sin_turns(" << t << ")";
    }
}

TEST(TurnMath, TriangleWave) {
    // At 0.125 the straight line gives 0.5, where a cosine would give about 0.707.
    const Row rows[] = {{0, 1}, {0.25, 0}, {0.5, -1}, {-0.25, 0}, {0.75, 0}, {2, 1}, {-0.5, -1}, {0.125, 0.5}};
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(triangle_wave(r.in), r.want) << "triangle_wave(" << r.in << ")";
}

TEST(NumericHelpers, PosmodIsNeverNegative) {
    struct Case {
        // The divisor's sign does not matter: -5 by -3 leaves -2, and adding 3 gives 1. An exact
        // multiple such as -3 by 3 must give 0, not 3.
        double a, b, want;
    } cases[] = {{-1, 3, 2}, {5, -3, 2}, {-5, -3, 1}, {7, 3, 1}, {-3, 3, 0}, {-0.25, 1, 0.75}};
    for (const Case& c : cases)
        EXPECT_EQ(math_posmod(c.a, c.b), c.want) << "math_posmod(" << c.a << ", " << c.b << ")";
    EXPECT_EQ(math_fmod(-1, 3), -1);  // the library's remainder keeps a's sign
}

// Zero of either sign and NaN count as positive, so the result is never 0 and cannot be used to
// detect zero.
TEST(NumericHelpers, Signs) {
    EXPECT_EQ(math_sign(0.0), 1);
    EXPECT_EQ(math_sign(-0.0), 1);
    EXPECT_EQ(math_sign(nan_value), 1);
    EXPECT_EQ(math_sign(-1e-300), -1);
    EXPECT_EQ(math_sign_int(0), 1);
    EXPECT_EQ(math_sign_int(-1), -1);
    EXPECT_EQ(math_sign_int(INT32_MIN), -1);
}

TEST(NumericHelpers, RoundingGoesAwayFromZeroAtHalves) {
    // The negative halves tell this from adding 0.5 and flooring, which would turn -2.5 into -2.
    const Row rows[] = {{2.5, 3}, {-2.5, -3}, {-0.5, -1}, {0.5, 1}, {-1.5, -2}, {-2.4999, -2}, {1.4999, 1}};
    for (const Row& r : rows) EXPECT_EQ(math_round(r.in), r.want) << "math_round(" << r.in << ")";
    EXPECT_EQ(math_floor(-2.5), -3);
    EXPECT_EQ(math_ceil(-2.5), -2);
}

TEST(NumericHelpers, IntegerAbsoluteValueKeepsTheMostNegative) {
    EXPECT_EQ(math_iabs(-7), 7);
    EXPECT_EQ(math_iabs(7), 7);
    // 2147483648 does not fit in 32 bits, so a caller can still get a negative number back.
    EXPECT_EQ(math_iabs(INT32_MIN), INT32_MIN);
    EXPECT_EQ(math_iabs(INT32_MIN + 1), INT32_MAX);
}

TEST(NumericHelpers, TruncationToThirtyTwoBits) {
    struct Case {
        double in;
        int32_t want;
    } cases[] = {{2.7, 2},         {-2.7, -2},        {2147483647.9, INT32_MAX}, {-2147483648.5, INT32_MIN},
                 {2147483648.0, INT32_MIN}, {-2147483649.0, INT32_MIN}, {nan_value, INT32_MIN}, {inf_value, INT32_MIN}};
    for (const Case& c : cases) EXPECT_EQ(math_trunc32(c.in), c.want) << "math_trunc32(" << c.in << ")";
}
