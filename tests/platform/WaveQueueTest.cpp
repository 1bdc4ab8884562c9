#include "platform/WaveQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WaveQueueTest, DrainsBuffersInOrderAcrossCallsAndMarksEachDoneWhenPlayed)
{
    const std::vector<uint8_t> a = {1, 2, 3, 4}, b = {5, 6};
    WaveHeader first, second;
    first.data = a.data(), first.length = 4;
    second.data = b.data(), second.length = 2;
    WaveQueue queue;
    ASSERT_TRUE(queue.Push(first));
    ASSERT_TRUE(queue.Push(second));

    uint8_t out[8];
    EXPECT_EQ(queue.Drain(out, 3, 0xFFFF), 3u);
    EXPECT_FALSE(first.Done());
    EXPECT_EQ(queue.Drain(out, 8, 0xFFFF), 3u);
    EXPECT_TRUE(first.Done());
    EXPECT_TRUE(second.Done());
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{4, 5, 6, 0, 0, 0, 0, 0})); // silence after
    EXPECT_TRUE(queue.Empty());
}

TEST(WaveQueueTest, LevelScalesSamplesAndEightBitSilenceIsTheMidpoint)
{
    const std::vector<uint8_t> eight = {255, 0};
    WaveHeader header;
    header.data = eight.data(), header.length = 2;
    WaveQueue queue;
    queue.SetFormat(44100, 8);
    queue.Push(header);
    uint8_t out[3];
    queue.Drain(out, 3, 0x8000);
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{191, 64, 128}));
}

TEST(WaveQueueTest, DiscardAllMarksEverythingDoneAndAFullQueueRefuses)
{
    const uint8_t byte = 0;
    std::vector<WaveHeader> headers(WaveDevice::kMaxQueued + 1);
    WaveQueue queue;
    for (int i = 0; i < WaveDevice::kMaxQueued; ++i) {
        headers[i].data = &byte, headers[i].length = 1;
        ASSERT_TRUE(queue.Push(headers[i]));
    }
    EXPECT_FALSE(queue.Push(headers.back()));
    queue.DiscardAll();
    for (int i = 0; i < WaveDevice::kMaxQueued; ++i) EXPECT_TRUE(headers[i].Done());
    EXPECT_TRUE(queue.Empty());
}

// An underrun is a drain the queue could not fill once buffers were coming;
// its missing time is counted in samples of the format (1 ms each at 1 kHz).
TEST(WaveQueueTest, CountsUnderrunsOnlyWhileBuffersAreComing)
{
    const std::vector<uint8_t> samples(8, 1);
    WaveHeader first, second;
    first.data = second.data = samples.data();
    first.length = second.length = 8;
    WaveQueue queue;
    queue.SetFormat(1000, 16);
    uint8_t out[8];

    queue.Drain(out, 8, 0xFFFF); // before the first buffer: the start, not a gap
    queue.Push(first);
    queue.Drain(out, 4, 0xFFFF);
    queue.Drain(out, 4, 0xFFFF); // the queue held exactly what was wanted
    EXPECT_EQ(queue.Underruns(), 0u);

    queue.Push(second);
    queue.DiscardAll(); // a switch, refilled at once
    queue.Push(first);
    queue.Drain(out, 8, 0xFFFF);
    queue.Push(second);
    queue.DiscardAll(); // a switch, refilled after a drain
    queue.Drain(out, 8, 0xFFFF);
    queue.Push(first);
    queue.Drain(out, 8, 0xFFFF);
    EXPECT_EQ(queue.Underruns(), 0u);

    queue.Push(second);
    queue.Drain(out, 6, 0xFFFF);
    queue.Drain(out, 8, 0xFFFF); // 2 of 8 bytes: 3 samples missing
    queue.Drain(out, 8, 0xFFFF); // empty while playing: 4 more
    EXPECT_EQ(queue.Underruns(), 2u);
    EXPECT_EQ(queue.MissingMilliseconds(), 7u);
}

} // namespace
