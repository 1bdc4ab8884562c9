// The progress of a long run on standard error, on a terminal only: a bar,
// the share done, the video time made of its length, the speed against real
// time and the time left.  Elsewhere (a pipe, a log) it shows nothing.  One
// thread.
#pragma once

#include <chrono>

class ProgressBar {
public:
    explicit ProgressBar(double totalSeconds);
    ~ProgressBar() { Clear(); }

    // The video made so far, in seconds; redrawn a few times a second.
    void Show(double doneSeconds);
    // Takes the line away.
    void Clear();

private:
    using Clock = std::chrono::steady_clock;
    bool shown;
    bool drawn = false;
    double total;
    Clock::time_point start;
    Clock::time_point lastDrawn;
};
