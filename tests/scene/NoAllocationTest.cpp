// Nothing is allocated per frame: every operator new on the drawing thread is
// counted while the intro, its song switch, the main screen and key presses run.
#include "tests/scene/SceneSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// The replaced new and delete pair malloc with free, which GCC's check of
// new/delete pairs cannot see through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

thread_local bool Counting = false;
thread_local long Allocations = 0;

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
    EXPECT_EQ(Allocations, 0);
}
