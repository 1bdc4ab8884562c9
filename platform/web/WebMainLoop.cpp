// The main loop in a browser page: the page's animation callback drives it.
// RunMainLoop only keeps the pass; each callback then handles the waiting
// events and draws one frame when the pacer says one is due.
#include "platform/Platform.h"
#include "platform/web/FramePacer.h"
#include "platform/web/WebPlatform.h"
#include "platform/web/WebVideoDevice.h"

namespace {

LoopPass (*MainLoopPass)() = nullptr;
FramePacer Pacer;

} // namespace

void RunMainLoop(VideoDevice&, LoopPass (*pass)())
{
    MainLoopPass = pass;
}

// One animation callback at time now (milliseconds); returns 0 once the
// main loop has ended (or never started), else 1.
extern "C" __attribute__((export_name("zt_animation_frame"))) int32_t AnimationFrame(double now)
{
    if (!MainLoopPass) return 0;
    while (TheWebVideo().EventWaiting()) {
        if (MainLoopPass() == LoopPass::Ended) {
            MainLoopPass = nullptr;
            return 0;
        }
    }
    if (Pacer.FrameDue(now) && MainLoopPass() == LoopPass::Ended) {
        MainLoopPass = nullptr;
        return 0;
    }
    return 1;
}
