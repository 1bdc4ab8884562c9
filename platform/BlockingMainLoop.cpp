// The main loop of a desktop platform: passes one after another, asleep in
// the window system while there is nothing to draw.
#include "platform/Platform.h"
#include "platform/VideoDevice.h"

void RunMainLoop(VideoDevice& video, LoopPass (*pass)())
{
    for (;;) {
        switch (pass()) {
        case LoopPass::Ended: return;
        case LoopPass::Idle: video.WaitEvent(); break;
        case LoopPass::EventHandled:
        case LoopPass::FrameShown: break;
        }
    }
}
