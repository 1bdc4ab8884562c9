// Paces the scene to 60 frames per second on the page's animation callback,
// whatever the display's refresh rate: 120 and 144 Hz displays call back
// more often than frames are due, and a tab that stalled draws one frame
// when it comes back instead of racing to catch up.  Plain C++, any thread.
#pragma once

class FramePacer {
public:
    static constexpr double kFrameMilliseconds = 1000.0 / 60.0;
    // How early a callback may come and still draw the frame: a quarter of
    // one, since the callbacks of a 60 Hz display jitter around its refresh.
    static constexpr double kEarlyMilliseconds = kFrameMilliseconds / 4;

    // Whether the callback at this time (in milliseconds) draws a frame.
    bool FrameDue(double now);

private:
    double nextFrame = 0.0;
    bool started = false;
};
