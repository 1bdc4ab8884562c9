// zelk play's device queue on a device played by hand: the buffers are the
// song's render in order, what is heard is the oldest buffer still queued
// (with the last row begun by its end), also after a jump drops the queue,
// and the song holds while the device is lost.  Single-threaded.
#include "tools/zelk/PlayQueue.h"
#include "tests/libzelk/ZelkHandle.h"
#include "tests/support/ManualWaveDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

std::vector<uint8_t> LittleEndian(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) {
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s)));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return bytes;
}

TEST(PlayQueue, QueuesTheRenderInOrderAndTellsWhatIsHeard)
{
    const std::vector<uint8_t> bytes = ReadSongFile(EXAMPLE_SONG);
    ZelkHandle song = OpenSong(bytes), reference = OpenSong(bytes);
    ASSERT_TRUE(song && reference);
    ManualWaveDevice device;
    device.Open(44100, 16);
    PlayQueue queue(device, song.get());

    queue.Refill();
    EXPECT_EQ(device.Queued(), static_cast<size_t>(PlayQueue::kBufferCount));
    EXPECT_EQ(queue.Heard().order, 1u);
    EXPECT_EQ(queue.Heard().startFrame, 0);
    device.Finish(1);
    EXPECT_EQ(queue.Heard().order, 2u); // the next one plays now, before any refill
    EXPECT_EQ(queue.Heard().startFrame, PlayQueue::kBufferFrames);
    queue.Refill();
    const std::vector<std::vector<uint8_t>> written = device.Written();
    ASSERT_EQ(written.size(), static_cast<size_t>(PlayQueue::kBufferCount) + 1);
    for (const std::vector<uint8_t>& buffer : written) {
        EXPECT_TRUE(buffer == LittleEndian(RenderAll<int16_t>(reference.get(), 1, PlayQueue::kBufferFrames)));
    }

    // A jump drops what is queued: what is heard is the jump's first buffer.
    ASSERT_EQ(zelk_jump(song.get(), 2, 0), ZELK_OK);
    queue.Discard();
    queue.Refill();
    EXPECT_EQ(device.Queued(), static_cast<size_t>(PlayQueue::kBufferCount));
    EXPECT_EQ(queue.Heard().position, 2);
    EXPECT_EQ(queue.Heard().row, 0);
    EXPECT_EQ(queue.Heard().order, static_cast<uint64_t>(PlayQueue::kBufferCount) + 2);

    // Run dry, the device still shows the last buffer rendered.
    device.Finish(PlayQueue::kBufferCount);
    EXPECT_EQ(queue.Heard().order, 2u * PlayQueue::kBufferCount + 1);
}

TEST(PlayQueue, EachBufferTellsTheLastRowBegunByItsEnd)
{
    const std::vector<uint8_t> bytes = ReadSongFile(EXAMPLE_SONG);
    ZelkHandle song = OpenSong(bytes), reference = OpenSong(bytes);
    ASSERT_TRUE(song && reference);
    ManualWaveDevice device;
    device.Open(44100, 16);
    PlayQueue queue(device, song.get());
    // In the buffer or before it: the reference's last row start so far.
    zelk_row_start last{};
    const auto referenceBuffer = [&] {
        RenderAll<int16_t>(reference.get(), 1, PlayQueue::kBufferFrames);
        zelk_get_row_starts(reference.get(), &last, 1);
    };
    for (int n = 0; n < 40; ++n) {
        queue.Refill();
        for (int k = 0; k < PlayQueue::kBufferCount; ++k) referenceBuffer();
        device.Finish(PlayQueue::kBufferCount - 1); // the last one rendered is heard
        EXPECT_EQ(queue.Heard().position, last.position) << "buffer " << n;
        EXPECT_EQ(queue.Heard().row, last.row) << "buffer " << n;
        device.Finish(1);
    }
}

// Unplugged with two buffers played: the queued two wait, the reopen is
// tried at once and again after the interval, and the song goes on from
// where it stood.
TEST(PlayQueue, HoldsWhileTheDeviceIsLostAndPlaysOnOnceReopened)
{
    const std::vector<uint8_t> bytes = ReadSongFile(EXAMPLE_SONG);
    ZelkHandle song = OpenSong(bytes), reference = OpenSong(bytes);
    ASSERT_TRUE(song && reference);
    ManualWaveDevice device;
    device.Open(44100, 16);
    PlayQueue queue(device, song.get());
    const auto reopens = [&] {
        const std::vector<std::string> calls = device.Calls();
        return std::count(calls.begin(), calls.end(), "reopen");
    };

    queue.Refill();
    device.Finish(2);
    device.Lose(1);
    queue.Refill(); // refused
    queue.Refill(); // too soon to try again
    EXPECT_EQ(reopens(), 1);
    EXPECT_EQ(device.Written().size(), static_cast<size_t>(PlayQueue::kBufferCount));
    EXPECT_EQ(queue.Heard().order, 3u);

    std::this_thread::sleep_for(std::chrono::milliseconds(WaveDevice::kReopenIntervalMs + 10));
    queue.Refill();
    EXPECT_EQ(reopens(), 2);
    EXPECT_FALSE(device.Lost());
    device.Finish(PlayQueue::kBufferCount);
    queue.Refill();
    std::vector<uint8_t> played;
    for (const std::vector<uint8_t>& buffer : device.Written())
        played.insert(played.end(), buffer.begin(), buffer.end());
    constexpr int64_t kBuffers = 2 + 2 * PlayQueue::kBufferCount;
    EXPECT_TRUE(played == LittleEndian(RenderAll<int16_t>(reference.get(), 1, kBuffers * PlayQueue::kBufferFrames)));
}

} // namespace
