// The Windows platform: a DirectDraw window, the winmm wave-out device and
// the system's message box.
#include "platform/Platform.h"
#include "platform/windows/DirectDrawVideoDevice.h"
#include "platform/windows/WinMmWaveDevice.h"
#include "platform/windows/WindowsMessageBox.h"

PlatformDevices OpenPlatformDevices()
{
    static VideoDevice* const video = new DirectDrawVideoDevice;
    static WaveDevice* const sound = new WinMmWaveDevice;
    return {.video = video, .sound = sound, .reportPrompt = &ShowWindowsReportBox};
}
