// The window and the screen the display draws on: one window showing a
// 32-bit image scaled by a whole factor, and the events of that window.
// Window thread only.
#pragma once

#include <cstdint>

struct VideoEvent {
    enum class Kind { Quit, KeyDown, KeyUp, FocusGained, FocusLost, Minimized, Restored, Exposed, Other };
    Kind kind = Kind::Other;
    int32_t virtualKey = 0; // for KeyDown and KeyUp: Escape 27, F1..F12 112..123, A..Z and 0..9 as ASCII, else 0
};

class VideoDevice {
public:
    virtual ~VideoDevice() = default;

    // Each step returns false on failure; the caller reports it.
    virtual bool Init() = 0;
    // Full screen covers the desktop; windowed is a resizable window of the
    // image size times the largest whole factor that fits the desktop.
    virtual bool OpenWindow(const char* title, int32_t width, int32_t height, bool fullScreen) = 0;
    virtual bool EnterFullScreen() = 0;
    // The renderer and a streaming image of the window's size, presented in
    // step with the display's refresh where it can be.
    virtual bool CreateSurfaces() = 0;

    // Gives the image memory to write 32-bit 0x00RRGGBB pixels into.
    virtual bool LockImage(uint32_t*& pixels, int32_t& pitchInPixels) = 0;
    virtual void UnlockImage() = 0;
    // Shows the image, scaled and centred on black, held on screen for about
    // 1/60 s (a whole number of refreshes, or a timer where refresh is unknown).
    virtual void ShowImage() = 0;

    // Returns false when no event waits.
    virtual bool PollEvent(VideoEvent& event) = 0;
    // Blocks until an event arrives, without using the processor.
    virtual void WaitEvent() = 0;
    // Asks for the window to close: a Quit event follows.
    virtual void RequestClose() = 0;
    virtual bool Minimized() const = 0;

    // Releases the window and everything made for it; safe to call twice.
    virtual void Release() = 0;
};
