// The music disk's entry point: chooses the SDL platform, opens the display,
// loads everything and runs the main loop.  Window thread.
#include "app/Globals.h"
#include "app/MessageLoop.h"
#include "app/Scene.h"

#include "data/FailureReport.h"
#include "platform/sdl/SdlMessageBox.h"
#include "platform/sdl/SdlVideoDevice.h"
#include "platform/sdl/SdlWaveDevice.h"

int main()
{
    // The devices outlive every global that uses them: they are never destroyed.
    static VideoDevice* const video = new SdlVideoDevice;
    static WaveDevice* const sound = new SdlWaveDevice;

    SetReportPrompt(&ShowSdlReportBox);
    TheDisplay.UseDevice(video);
    TheDisplay.OnKeyReleased(&SelectSong);
    WaveOut.UseDevice(sound);

    TheDisplay.CreateMainWindow();
    TheDisplay.InitSurfaces();
    StartupLoading();
    MessageLoop();
    return 0;
}
