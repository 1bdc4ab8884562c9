// The SDL2 platform: an SDL window and renderer, SDL's audio device and its
// message box.
#include "platform/Platform.h"
#include "platform/sdl/SdlMessageBox.h"
#include "platform/sdl/SdlVideoDevice.h"
#include "platform/sdl/SdlWaveDevice.h"

PlatformDevices OpenPlatformDevices()
{
    static VideoDevice* const video = new SdlVideoDevice;
    static WaveDevice* const sound = new SdlWaveDevice;
    return {.video = video, .sound = sound, .reportPrompt = &ShowSdlReportBox};
}
