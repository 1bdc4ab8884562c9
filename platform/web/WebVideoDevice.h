// The screen in a browser page: a canvas the page scales to the window, and
// the page's keys, clicks and visibility as events.  Main thread of the page
// only.
#pragma once

#include "platform/VideoDevice.h"

#include <cstdint>
#include <memory>

class WebVideoDevice final : public VideoDevice {
public:
    // The events the page sends (PushPageEvent's kinds).
    enum PageEvent : int32_t { KeyDown = 0, KeyUp = 1, Click = 2, Hidden = 3, Shown = 4 };

    bool OpenWindow(const char* title, int32_t width, int32_t height, bool fullScreen) override;
    bool CreateSurfaces() override;
    void LockImage(VideoImage& image) override;
    void UnlockImage() override {}
    void ShowImage() override;
    bool PollEvent(VideoEvent& event) override;
    // The page's animation callback comes back by itself: nothing to wait for.
    void WaitEvent() override {}
    void RequestClose() override;
    bool Minimized() const override { return hidden; }
    void Release() override;

    // Queues an event from the page; a full queue drops it.
    void PushPageEvent(int32_t kind, int32_t key, int32_t x, int32_t y);
    bool EventWaiting() const { return queued > 0; }

private:
    static constexpr int32_t kQueueLength = 64;

    void Push(const VideoEvent& event);

    bool open = false;
    bool hidden = false;
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<uint32_t[]> pixels; // 0x00RRGGBB while locked, the page's RGBA bytes once shown
    VideoEvent queue[kQueueLength];
    int32_t first = 0;
    int32_t queued = 0;
};
