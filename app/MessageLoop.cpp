// The main loop.
#include "app/MessageLoop.h"

#include "app/Globals.h"
#include "app/Scene.h"

LoopPass MessageLoopPass()
{
    VideoEvent event;
    if (TheDisplay.PollEvent(event)) return TheDisplay.HandleEvent(event) ? LoopPass::EventHandled : LoopPass::Ended;
    // No window left: nothing can be shown and no key can end the run.
    if (!TheDisplay.Window) return LoopPass::Ended;
    // Inactive or minimised: the scene stands still; the music goes on.
    if (!TheDisplay.Active || TheDisplay.Minimized()) return LoopPass::Idle;
    DrawFrame();
    TheDisplay.Present();
    return LoopPass::FrameShown;
}

void MessageLoop()
{
    if (TheDisplay.Window) RunMainLoop(*TheDisplay.Window, &MessageLoopPass);
}
