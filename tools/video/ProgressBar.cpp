// The progress line, redrawn in place with a carriage return.
#include "tools/video/ProgressBar.h"

#include "video/ViewStyle.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kBarWidth = 24;
// Redraws come at most four times a second, so frequent calls to Show cost only a clock read in
// between.
constexpr auto kRedraw = std::chrono::milliseconds(250);

} // namespace

ProgressBar::ProgressBar(double totalSeconds)
    : shown(isatty(STDERR_FILENO) != 0), total(totalSeconds), start(Clock::now()), lastDrawn(start)
{
}

void ProgressBar::Show(double doneSeconds)
{
    const Clock::time_point now = Clock::now();
    // Off a terminal nothing is ever drawn, so drawn stays false and Clear writes nothing.
    if (!shown || now - lastDrawn < kRedraw) return;
    lastDrawn = now;
    // With no usable length (total zero or less) the bar shows full instead of dividing by zero.
    const double share = total > 0 ? std::clamp(doneSeconds / total, 0.0, 1.0) : 1.0;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    char bar[kBarWidth + 1];
    const int filled = static_cast<int>(share * kBarWidth);
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    char made[32], length[32], left[32];
    const double speed = elapsed > 0 ? doneSeconds / elapsed : 0;
    // The time left scales the elapsed time by the share still to do: 25% done after 10 s gives
    // 10·0.75/0.25 = 30 s. Until one second has passed, or while nothing is done, dashes show.
    if (share > 0 && elapsed > 1) {
        ClockText(left, elapsed * (1 - share) / share);
    } else {
        std::snprintf(left, sizeof left, "-:--");
    }
    // The trailing \033[K erases whatever a longer earlier line left to the right of the cursor.
    std::fprintf(stderr, "\r[%s] %3d%%  %s / %s  %.2fx real time  %s left \033[K", bar, static_cast<int>(share * 100),
                 ClockText(made, doneSeconds), ClockText(length, total), speed, left);
    std::fflush(stderr);
    drawn = true;
}

void ProgressBar::Clear()
{
    if (!drawn) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn = false;
}
