/*
 * Checks the sample bank byte for byte against a bank rebuilt here, then spot-checks shape
 * samples, filtered triangles and the noise table. ReferenceUnfilteredSet writes the 6520 plain
 * samples: triangles and sawtooths of lengths 4 to 128, 32 squares of 128 samples and the
 * 1920-sample noise table. ReferenceBank runs a clamped two-integrator filter over each wave to
 * fill 31 low-pass and 31 high-pass sets around that plain set. Bank keeps one shared instance for
 * the whole process, and Samples reads from it through SetStart.
 */
#include "replayer/WaveformBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const WaveformBank& Bank()
{
    // Built once on the heap and kept for the whole process, since the samples array alone is 63 ×
    // 6520 = 410760 bytes.
    static const auto bank = std::make_unique<WaveformBank>();
    return *bank;
}

std::vector<int> Samples(int32_t position, int32_t offset, int32_t count)
{
    const int8_t* start = Bank().samples + WaveformBank::SetStart(position) + offset;
    return std::vector<int>(start, start + count);
}

// The unfiltered set written out from the shapes' definitions, one sample at a time.
std::vector<int> ReferenceUnfilteredSet()
{
    std::vector<int> set;
    for (int n = 4; n <= 128; n *= 2) { // triangles
        const int q = n / 4, d = 128 / q;
        std::vector<int> half;
        // Rises by d up to the quarter point, writes 127 there, then falls back: for n = 8 (q = 2,
        // d = 64) the half is 0, 64, 127, 64.
        for (int i = 0; i < 2 * q; ++i) half.push_back(i < q ? i * d : i == q ? 127 : 128 - (i - q) * d);
        for (int v : half) set.push_back(v);
        // The second half negates the first, and the peak 127 becomes -128, so n = 8 continues 0,
        // -64, -128, -64.
        for (int v : half) set.push_back(v == 127 ? -128 : -v);
    }
    for (int n = 4; n <= 128; n *= 2) { // sawtooths
        // The step 256 / (n - 1) uses integer division, so length 16 (step 17) ends on 127 but
        // length 32 ends on -128 + 31 × 8 = 120.
        for (int i = 0; i < n; ++i) set.push_back(-128 + i * (256 / (n - 1)));
    }
    for (int k = 1; k <= 32; ++k) { // squares
        // There are (64 - k) × 2 low samples: 126 for k = 1 and 64 for k = 32.
        for (int i = 0; i < 128; ++i) set.push_back(i < (64 - k) * 2 ? -128 : 127);
    }
    for (int8_t v : WaveformBank::NoiseTable) set.push_back(v);
    return set;
}

float Limit(double value)
{
    return std::clamp(static_cast<float>(value), -128.0f, 127.0f);
}

// All 63 sets computed from the unfiltered set: a second, plain reading of the filter.
std::vector<int> ReferenceBank()
{
    const std::vector<int> plain = ReferenceUnfilteredSet();
    const int starts[] = {0, 4, 12, 28, 60, 124, 252, 256, 264, 280, 312, 376};
    std::vector<std::pair<int, int>> waves; // offset, length
    for (int i = 0; i < 12; ++i) waves.push_back({starts[i], 4 << (i % 6)});
    for (int k = 0; k < 32; ++k) waves.push_back({504 + 128 * k, 128});
    waves.push_back({4600, 1920});

    // Set 31 (counting from 0) holds the plain samples, sets 0..30 the low-pass output and sets
    // 32..62 the high-pass output of the same run.
    std::vector<int> bank(63 * 6520);
    std::copy(plain.begin(), plain.end(), bank.begin() + 31 * 6520);
    for (int p = 0; p < 31; ++p) {
        // The product is formed in double from the float constant and then rounded to float,
        // rising from 0.1 at p = 0 to 1.225 at p = 30.
        const float c = static_cast<float>((8 + 3 * p) * static_cast<double>(0.0125f));
        for (auto [offset, length] : waves) {
            float band = 0, low = 0;
            // Each wave is fed twice, wrapping with i % length, and only the second cycle is
            // stored, so that cycle starts from the state the wave leaves rather than from zero.
            for (int i = 0; i < 2 * length; ++i) {
                const float high = Limit(double(plain[offset + i % length]) - low - band);
                band = Limit(band + double(c) * high);
                low = Limit(low + double(c) * band);
                if (i >= length) {
                    // static_cast<int> truncates toward zero, so a low output of -0.9 is stored as
                    // 0.
                    bank[p * 6520 + offset + i - length] = static_cast<int>(low);
                    bank[(p + 32) * 6520 + offset + i - length] = static_cast<int>(high);
                }
            }
        }
    }
    return bank;
}

TEST(WaveformBankTest, MatchesAnIndependentComputationByteForByte)
{
    const std::vector<int> reference = ReferenceBank();
    ASSERT_EQ(sizeof(Bank().samples), 410760u);
    ASSERT_EQ(reference.size(), 410760u);
    for (size_t i = 0; i < reference.size(); ++i) {
        ASSERT_EQ(Bank().samples[i], reference[i]) << "sample " << i << " (set " << i / 6520 + 1 << ")";
    }
}

TEST(WaveformBankTest, ShapesFollowTheirDefinitions)
{
    const int32_t plain = WaveformBank::kUnfilteredPosition;
    EXPECT_EQ(Samples(plain, 0, 4), (std::vector<int>{0, 127, 0, -128}));
    EXPECT_EQ(Samples(plain, 4, 8), (std::vector<int>{0, 64, 127, 64, 0, -64, -128, -64}));
    EXPECT_EQ(Samples(plain, 252, 4), (std::vector<int>{-128, -43, 42, 127}));
    const int sawtoothEnds[] = {127, 120, 124, 126}; // lengths 16, 32, 64, 128
    for (int L = 2; L < 6; ++L) {
        EXPECT_EQ(Samples(plain, 252 + WaveformBank::LengthOffset(L) + (4 << L) - 1, 1)[0], sawtoothEnds[L - 2]);
    }
    const std::vector<int> width1 = Samples(plain, 504, 128);
    EXPECT_EQ(std::count(width1.begin(), width1.end(), -128), 126);
    EXPECT_EQ(width1[126], 127);
    const std::vector<int> width32 = Samples(plain, 504 + 128 * 31, 128);
    EXPECT_EQ(width32[63], -128);
    EXPECT_EQ(width32[64], 127);
}

TEST(WaveformBankTest, FilteredTrianglesHoldTheKnownValues)
{
    EXPECT_EQ(Samples(1, 0, 4), (std::vector<int>{2, 3, 4, 3}));
    EXPECT_EQ(Samples(33, 0, 4), (std::vector<int>{0, 126, -14, -128}));
    EXPECT_EQ(Samples(63, 0, 4), (std::vector<int>{127, 127, -128, -128}));
}

TEST(WaveformBankTest, NoiseTableIsHalfRailsWithAMeanNearZero)
{
    const std::vector<int> noise(WaveformBank::NoiseTable, WaveformBank::NoiseTable + 1920);
    EXPECT_EQ(std::vector<int>(noise.begin(), noise.begin() + 16),
              (std::vector<int>{127, 127, -88, -30, 120, 62, 44, -110, 82, -43, -128, -128, -85, -128, 127, 55}));
    const auto rails = std::count(noise.begin(), noise.end(), 127) + std::count(noise.begin(), noise.end(), -128);
    EXPECT_NEAR(static_cast<double>(rails) / 1920, 0.5, 0.05);
    double mean = 0;
    for (int v : noise) mean += v;
    EXPECT_NEAR(mean / 1920, 0.0, 4.0);
}

} // namespace
