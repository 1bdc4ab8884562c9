// The scene's sine: the correctly rounded value for arguments of the scene's
// kind, where the C libraries' sin are one unit off (the values below were
// worked out in exact rational arithmetic).
#include "app/Sine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double K180 = static_cast<double>(static_cast<float>(3.14159265358979323846 / 180.0));
constexpr double K256 = static_cast<double>(static_cast<float>(3.14159265358979323846 / 256.0));

TEST(Sine, GivesTheCorrectlyRoundedSine)
{
    struct Case {
        double x;
        double sine;
    };
    // clang-format off
    const Case cases[] = {
        {34.0 * K180, 0x1.1e4e8820638a3p-1},         // the WebAssembly C library is one unit off here
        {42.0 * K180, 0x1.56984949e12adp-1},         // and here
        {5.0 * K256, 0x1.f656e889bd797p-5},          // and here
        {67.0 * K256, 0x1.771e7675faf0dp-1},         // and here
        {169.0 * K180, 0x1.86c6e0da0d2a9p-3},        // glibc is one unit off here
        {1581.0 * K180, 0x1.42364dd77342bp-1},
        {1734.0 * K180, -0x1.d3bc3e230d0d3p-1},
        {2147483646.0 * K180, 0x1.e308cd075be67p-1}, // the counters' largest values
        {2147483647.0 * K256, 0x1.52059815dd34ep-1},
        {-2.5, -0x1.326af0dcfcab1p-1},
        {1e-9, 0x1.12e0be826d695p-30},
        {0.0, 0.0},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(Sine(c.x), c.sine) << "x = " << c.x;
}

TEST(Sine, KeepsTheEdgesOfTheLibrarySine)
{
    EXPECT_TRUE(std::signbit(Sine(-0.0)));
    EXPECT_TRUE(std::isnan(Sine(INFINITY)));
    EXPECT_TRUE(std::isnan(Sine(NAN)));
}

} // namespace
