// The page's frame pacing: 60 frames per second whatever the display's
// refresh rate, and no race to catch up after a stall.
#include "platform/web/FramePacer.h"

#include <gtest/gtest.h>

namespace {

// Frames drawn by count callbacks every interval milliseconds from start,
// with a jitter that alternates early and late.
int FramesDrawn(FramePacer& pacer, double start, double interval, double jitter, int count)
{
    int frames = 0;
    for (int n = 0; n < count; ++n) {
        if (pacer.FrameDue(start + n * interval + (n % 2 == 0 ? jitter : -jitter))) ++frames;
    }
    return frames;
}

TEST(FramePacer, SixtyFramesASecondAtEveryRefreshRateFromSixtyHertzUp)
{
    struct Case {
        double hertz;
        double jitter; // milliseconds
    };
    const Case cases[] = {{60, 0}, {60, 1}, {75, 0.5}, {120, 0.5}, {144, 0}, {144, 0.7}, {165, 0}, {240, 0.3}};
    for (const Case& c : cases) {
        FramePacer pacer;
        const int frames = FramesDrawn(pacer, 1000, 1000 / c.hertz, c.jitter, static_cast<int>(c.hertz) * 10);
        EXPECT_NEAR(frames, 600, 1) << c.hertz << " Hz";
    }
}

TEST(FramePacer, ASlowerDisplayDrawsAFrameAtEachRefresh)
{
    FramePacer pacer;
    EXPECT_EQ(FramesDrawn(pacer, 0, 20, 0, 500), 500); // 50 Hz
}

TEST(FramePacer, AfterAStallOneFrameIsDrawnAndTheCountStartsAgain)
{
    FramePacer pacer;
    const double interval = 1000.0 / 60.0;
    EXPECT_EQ(FramesDrawn(pacer, 0, interval, 0, 60), 60);
    // The tab stood still for two seconds: no burst of the frames it missed.
    EXPECT_TRUE(pacer.FrameDue(3000));
    EXPECT_FALSE(pacer.FrameDue(3001));
    EXPECT_EQ(FramesDrawn(pacer, 3000 + interval, interval, 0, 60), 60);
}

} // namespace
