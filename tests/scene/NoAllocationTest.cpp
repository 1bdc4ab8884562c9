// Nothing is allocated per frame: every operator new on the drawing thread is
// counted while the intro, its song switch, the main screen and key presses run.
#include "tests/scene/SceneSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <new>

// The replaced new and delete pair malloc with free, which GCC's check of
// new/delete pairs cannot see through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

thread_local bool Counting = false;
thread_local long Allocations = 0;

// Plays nothing and allocates nothing: buffers stay queued until a reset
// discards them, so song switches run their whole path.
class QuietWaveDevice final : public WaveDevice {
public:
    bool Open(int32_t, int32_t) override { return true; }
    bool Prepare(WaveHeader&) override { return true; }
    bool Unprepare(WaveHeader&) override { return true; }
    bool Write(WaveHeader& header) override
    {
        std::lock_guard lock(mutex_);
        header.flags.fetch_and(~WaveHeader::kDone);
        if (count_ < kMaxQueued) queued_[count_++] = &header;
        return true;
    }
    bool Reset() override
    {
        std::lock_guard lock(mutex_);
        for (int32_t i = 0; i < count_; ++i) queued_[i]->flags.fetch_or(WaveHeader::kDone);
        count_ = 0;
        return true;
    }
    bool Pause() override { return true; }
    bool Restart() override { return true; }
    bool SetVolume(uint32_t) override { return true; }
    bool Close() override { return true; }

private:
    std::mutex mutex_;
    WaveHeader* queued_[kMaxQueued] = {};
    int32_t count_ = 0;
};

} // namespace

void* operator new(std::size_t size)
{
    if (Counting) ++Allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(Scene, DrawsAndSelectsWithoutAllocating)
{
    static QuietWaveDevice* const device = new QuietWaveDevice; // outlives WaveOut
    LoadSceneOnce(device);
    RestartScene();
    Counting = true;
    for (int32_t n = 0; n < 1200; ++n) {
        if (n == 700) SelectSong(114);
        if (n == 900) SelectSong(119);
        DrawFrame();
    }
    Counting = false;
    EXPECT_EQ(FrameCount, 1200);
    EXPECT_EQ(NowPlaying, 7);
    EXPECT_EQ(WaveOut.player.load(), &Songs[8]);
    EXPECT_EQ(Allocations, 0);
}
