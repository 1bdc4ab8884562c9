// The music disk's entry point on Windows: installs the report box and the
// wave-out device, opens the display, loads everything and runs the main
// loop.  Window thread.
#include "app/Globals.h"
#include "app/MessageLoop.h"
#include "app/Scene.h"

#include "platform/windows/WinMmWaveDevice.h"
#include "platform/windows/WindowsMessageBox.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // The device outlives every global that uses it: it is never destroyed.
    static WaveDevice* const sound = new WinMmWaveDevice;

    SetReportPrompt(&ShowWindowsReportBox);
    TheDisplay.OnKeyReleased(&SelectSong);
    WaveOut.UseDevice(sound);

    TheDisplay.CreateMainWindow();
    TheDisplay.InitSurfaces();
    StartupLoading();
    MessageLoop();
    return 0;
}
