// The music disk's start-up and main loop, the same on every platform.
#include "app/MusicDisk.h"

#include "app/Globals.h"
#include "app/MessageLoop.h"
#include "app/Scene.h"
#include "data/FailureReport.h"

int RunMusicDisk()
{
    const PlatformDevices platform = OpenPlatformDevices();
    SetReportPrompt(platform.reportPrompt);
    TheDisplay.UseDevice(platform.video);
    TheDisplay.OnKeyReleased(&SelectSong);
    TheDisplay.OnClicked(&SelectSongAt);
    WaveOut.UseDevice(platform.sound, platform.songHost);

    OpenDisk();
    TheDisplay.CreateMainWindow();
    TheDisplay.InitSurfaces();
    StartupLoading();
    MessageLoop();
    return 0;
}
