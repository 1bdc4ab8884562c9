// The winmm wave-out device: done marks copied from the system's headers,
// reset, and a closed device refusing every call.  Needs a sound device;
// the test command gives Wine one that writes to a file.
#include "platform/windows/WinMmWaveDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kBufferBytes = 3528; // 40 ms of 16-bit mono at 44,100 Hz

struct Buffer {
    std::vector<uint8_t> samples = std::vector<uint8_t>(kBufferBytes, 0x10);
    WaveHeader header;
    Buffer()
    {
        header.data = samples.data();
        header.length = kBufferBytes;
    }
};

bool AllDoneWithin(WinMmWaveDevice& device, std::vector<Buffer>& buffers, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        device.PollDone();
        bool done = true;
        for (Buffer& buffer : buffers) done = done && buffer.header.Done();
        if (done) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class WinMmWaveDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!device.Open(44100, 16)) GTEST_SKIP() << "no wave-out device on this machine";
    }
    WinMmWaveDevice device;
};

TEST_F(WinMmWaveDeviceTest, PlayedBuffersAreMarkedDoneAndReleased)
{
    std::vector<Buffer> buffers(4);
    for (Buffer& buffer : buffers) {
        ASSERT_TRUE(device.Prepare(buffer.header));
        EXPECT_TRUE(buffer.header.flags.load() & WaveHeader::kPrepared);
        ASSERT_TRUE(device.Write(buffer.header));
        EXPECT_FALSE(buffer.header.Done());
    }
    EXPECT_FALSE(device.Lost());   // a device that plays is neither lost
    EXPECT_FALSE(device.Reopen()); // nor replaced
    ASSERT_TRUE(AllDoneWithin(device, buffers, std::chrono::seconds(5)));
    for (Buffer& buffer : buffers) {
        EXPECT_TRUE(device.Unprepare(buffer.header));
        EXPECT_FALSE(buffer.header.flags.load() & WaveHeader::kPrepared);
    }
    // The same headers go round again, as the output's ring does.
    for (Buffer& buffer : buffers) {
        buffer.header.flags = 0;
        ASSERT_TRUE(device.Prepare(buffer.header));
        ASSERT_TRUE(device.Write(buffer.header));
    }
    EXPECT_TRUE(AllDoneWithin(device, buffers, std::chrono::seconds(5)));
    EXPECT_TRUE(device.Close());
}

TEST_F(WinMmWaveDeviceTest, ResetMarksEverythingQueuedDoneAtOnce)
{
    std::vector<Buffer> buffers(16); // 640 ms
    for (Buffer& buffer : buffers) {
        ASSERT_TRUE(device.Prepare(buffer.header));
        ASSERT_TRUE(device.Write(buffer.header));
    }
    EXPECT_TRUE(device.Pause());
    EXPECT_TRUE(device.Restart());
    EXPECT_TRUE(device.SetVolume(0xFC00FC00));
    ASSERT_TRUE(device.Reset());
    EXPECT_TRUE(AllDoneWithin(device, buffers, std::chrono::milliseconds(200)));
    EXPECT_TRUE(device.Close()); // unprepares what is still prepared
    for (Buffer& buffer : buffers) EXPECT_FALSE(buffer.header.flags.load() & WaveHeader::kPrepared);
}

TEST(WinMmWaveDevice, ClosedDeviceRefusesEveryCall)
{
    WinMmWaveDevice device;
    Buffer buffer;
    EXPECT_FALSE(device.Prepare(buffer.header));
    EXPECT_FALSE(device.Write(buffer.header));
    EXPECT_FALSE(device.Unprepare(buffer.header));
    EXPECT_FALSE(device.Reset());
    EXPECT_FALSE(device.Pause());
    EXPECT_FALSE(device.Restart());
    EXPECT_FALSE(device.SetVolume(0));
    EXPECT_FALSE(device.Close());
}

} // namespace
