// Handles are independent: two songs rendered at once on two threads give
// what each gives alone (ThreadSanitizer watches this test).
#include "tests/libzelk/ZelkHandle.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Frames rendered per song; the size checks below expect exactly this many samples for mono and
// twice as many for stereo.
constexpr int64_t kFrames = 10 * 44100;

// Returns an empty vector when the song does not open, which the size assertions then catch. The
// two calls differ in channel count and interpolation mode (1 for stereo, 0 for mono).
std::vector<int16_t> RenderSong(int k, bool stereo)
{
    ZelkHandle song = OpenSong(DiskSong(k));
    if (!song) return {};
    zelk_set_passes(song.get(), 0);
    zelk_set_channels(song.get(), stereo ? 2 : 1);
    zelk_set_interpolation(song.get(), stereo ? 1 : 0);
    return RenderAll<int16_t>(song.get(), stereo ? 2 : 1, kFrames, 1111);
}

TEST(ZelkThreads, TwoHandlesOnTwoThreadsRenderAsAlone)
{
    // Reference renders run one after the other on this thread before the concurrent pair starts.
    const std::vector<int16_t> aloneFirst = RenderSong(1, false);
    const std::vector<int16_t> aloneSecond = RenderSong(2, true);
    ASSERT_EQ(aloneFirst.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(aloneSecond.size(), static_cast<size_t>(2 * kFrames));

    std::vector<int16_t> first, second;
    std::thread a([&] { first = RenderSong(1, false); });
    std::thread b([&] { second = RenderSong(2, true); });
    a.join();
    b.join();
    // Exact sample equality, so any state shared between the two handles would show up as a
    // mismatch.
    EXPECT_TRUE(first == aloneFirst);
    EXPECT_TRUE(second == aloneSecond);
}

} // namespace
