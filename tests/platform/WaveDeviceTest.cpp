// The two real devices behave alike: buffers play in order at about the real
// rate, a reset discards everything at once, a paused device plays nothing,
// and neither counts itself lost while it plays or is paused.
#include "platform/headless/HeadlessWaveDevice.h"
#include "platform/sdl/SdlWaveDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Names a device type for the parameterized suite. make builds a fresh device for each test, and
// PrintTo makes gtest print the name instead of the struct's bytes.
struct DeviceKind {
    const char* name;
    std::function<std::unique_ptr<WaveDevice>()> make;
    friend void PrintTo(const DeviceKind& kind, std::ostream* out) { *out << kind.name; }
};

class WaveDeviceTest : public testing::TestWithParam<DeviceKind> {
protected:
    void SetUp() override
    {
        // Set before the device is made and opened, so the SDL device sees it when its audio
        // starts.
        setenv("SDL_AUDIODRIVER", "dummy", 1); // no sound card needed
        device_ = GetParam().make();
        ASSERT_TRUE(device_->Open(44100, 16));
        for (size_t i = 0; i < headers_.size(); ++i) {
            // Each buffer holds its own byte value i + 1 and starts flagged done, like a buffer
            // not yet handed to the device.
            data_[i].assign(1764 * 2, static_cast<uint8_t>(i + 1)); // 20 ms each
            headers_[i].data = data_[i].data();
            headers_[i].length = static_cast<uint32_t>(data_[i].size());
            headers_[i].flags = WaveHeader::kDone;
        }
    }

    // Prepare must come before Write. ASSERT inside a void helper only leaves the helper, so the
    // calling test keeps running after a failure here.
    void Queue(WaveHeader& header)
    {
        ASSERT_TRUE(device_->Prepare(header));
        ASSERT_TRUE(device_->Write(header));
    }

    // Polls the done flag every 2 ms and returns false once the deadline passes, so a stuck device
    // fails the test instead of hanging it.
    static bool WaitDone(const WaveHeader& header, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!header.Done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    std::unique_ptr<WaveDevice> device_;
    // Each header points into the matching data_ vector, which has to outlive the buffer's
    // playback.
    std::array<WaveHeader, 4> headers_;
    std::array<std::vector<uint8_t>, 4> data_;
};

TEST_P(WaveDeviceTest, PlaysBuffersInOrderAndMarksThemDone)
{
    for (WaveHeader& header : headers_) Queue(header);
    for (const WaveHeader& header : headers_) EXPECT_FALSE(header.Done());
    EXPECT_FALSE(device_->Unprepare(headers_[3])); // still queued
    EXPECT_FALSE(device_->Lost());
    EXPECT_FALSE(device_->Reopen()); // a device that plays is not replaced
    // The first buffer finishing while the last is still pending shows that the buffers play in
    // turn, not all at once.
    ASSERT_TRUE(WaitDone(headers_[0], 2000ms));
    EXPECT_FALSE(headers_[3].Done());
    ASSERT_TRUE(WaitDone(headers_[3], 2000ms));
    for (WaveHeader& header : headers_) EXPECT_TRUE(device_->Unprepare(header));
    EXPECT_TRUE(device_->Close());
    // A second Close reports failure because the device is already closed.
    EXPECT_FALSE(device_->Close());
}

TEST_P(WaveDeviceTest, ResetDiscardsEverythingAtOnce)
{
    ASSERT_TRUE(device_->Pause());
    for (WaveHeader& header : headers_) Queue(header);
    std::this_thread::sleep_for(100ms); // paused: nothing plays
    for (const WaveHeader& header : headers_) EXPECT_FALSE(header.Done());
    EXPECT_FALSE(device_->Lost()); // paused by us, not gone
    // Reset flags every queued buffer done at once, without waiting for playback.
    ASSERT_TRUE(device_->Reset());
    for (const WaveHeader& header : headers_) EXPECT_TRUE(header.Done());
    // After Restart the device plays again, shown by a freshly queued buffer completing.
    ASSERT_TRUE(device_->Restart());
    Queue(headers_[0]);
    EXPECT_TRUE(WaitDone(headers_[0], 2000ms));
}

TEST_P(WaveDeviceTest, ClosedDeviceRefusesEveryCall)
{
    ASSERT_TRUE(device_->Close());
    EXPECT_FALSE(device_->Prepare(headers_[0]));
    EXPECT_FALSE(device_->Write(headers_[0]));
    EXPECT_FALSE(device_->Reset());
    EXPECT_FALSE(device_->Pause());
    EXPECT_FALSE(device_->SetVolume(0xFC00FC00));
}

// Runs every TEST_P against both device types. The last lambda names each instance after its
// DeviceKind.
INSTANTIATE_TEST_SUITE_P(
    Devices, WaveDeviceTest,
    testing::Values(DeviceKind{"Sdl", [] { return std::unique_ptr<WaveDevice>(new SdlWaveDevice); }},
                    DeviceKind{"Headless", [] { return std::unique_ptr<WaveDevice>(new HeadlessWaveDevice); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessWaveDeviceTest, RecordsWhatItPlayedAtTheRealRate)
{
    HeadlessWaveDevice device(1 << 20);
    ASSERT_TRUE(device.Open(44100, 16));
    std::vector<uint8_t> samples(8820); // 100 ms
    // A varying pattern, so dropped or reordered bytes show up in the comparison with the
    // recording.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
    WaveHeader header;
    header.data = samples.data();
    header.length = static_cast<uint32_t>(samples.size());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(device.Prepare(header));
    ASSERT_TRUE(device.Write(header));
    while (!header.Done()) std::this_thread::sleep_for(1ms);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 90ms); // not faster than real time
    device.Close();
    // Compared after Close, so the whole buffer must have been recorded byte for byte.
    EXPECT_EQ(device.Recording(), samples);
}

} // namespace
