// The frame pacing of the page.
#include "platform/web/FramePacer.h"

bool FramePacer::FrameDue(double now)
{
    // The first callback draws, and so does one that comes more than a
    // frame late: from then on frames are due a 60th of a second apart.
    if (!started || now - nextFrame > kFrameMilliseconds) {
        started = true;
        nextFrame = now + kFrameMilliseconds;
        return true;
    }
    if (now + kEarlyMilliseconds < nextFrame) return false;
    nextFrame += kFrameMilliseconds;
    return true;
}
