// The browser platform: a canvas, the audio worklet, a report box in the
// page.
#include "platform/web/WebPlatform.h"
#include "platform/Platform.h"
#include "platform/web/WebReportPrompt.h"
#include "platform/web/WebVideoDevice.h"
#include "platform/web/WebWaveDevice.h"

WebVideoDevice& TheWebVideo()
{
    static WebVideoDevice* const video = new WebVideoDevice;
    return *video;
}

PlatformDevices OpenPlatformDevices()
{
    static WebWaveDevice* const sound = new WebWaveDevice;
    return {.video = &TheWebVideo(), .sound = sound, .songHost = sound, .reportPrompt = &ShowWebReportBox};
}

// The page's events reach the screen device here.
extern "C" __attribute__((export_name("zt_page_event"))) void PageEvent(int32_t kind, int32_t key, int32_t x, int32_t y)
{
    TheWebVideo().PushPageEvent(kind, key, x, y);
}
