// The display: the window, the 320 x 240 frame of 8-bit colour indices the
// scene draws into, the 256-colour palette, and the presentation of each
// frame through the platform's video device.  Window thread only.
#pragma once

#include "graphics/Bitmap.h"
#include "platform/VideoDevice.h"

#include <cstdint>

class Display {
public:
    using KeyHandler = void (*)(int32_t virtualKey);
    using ClickHandler = void (*)(int32_t x, int32_t y);

    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // The platform's video device; set before CreateMainWindow.
    void UseDevice(VideoDevice* device);
    // Who hears key releases in full-screen mode; set before CreateMainWindow.
    void OnKeyReleased(KeyHandler handler) { keyReleased = handler; }
    // Who hears clicks and taps on the frame in full-screen mode, in frame
    // pixels; set before CreateMainWindow.
    void OnClicked(ClickHandler handler) { clicked = handler; }

    void CreateMainWindow();
    void InitSurfaces();
    // Sends PaletteEntries to a device with a palette of its own, in
    // full-screen mode; other devices look colours up on each Present, so a
    // new palette shows with the next frame.
    void ApplyPalette();
    void Present();
    // Releases the window's screen objects; harmless to repeat.
    void Release();

    // Takes the next waiting event; false when none waits.
    bool PollEvent(VideoEvent& event);
    // Blocks until an event arrives.
    void WaitEvent();
    bool Minimized() const;

    // The two event handlers, one per mode; return false once the window has
    // closed and the main loop must end.
    bool FullScreenEvent(const VideoEvent& event);
    bool WindowedEvent(const VideoEvent& event);
    bool HandleEvent(const VideoEvent& event) { return FullScreen ? FullScreenEvent(event) : WindowedEvent(event); }

    // Converts Frame into locked image memory: 8 bits per pixel are copied
    // as they are, 32 bits looked up through PaletteEntries as 0x00RRGGBB;
    // any other depth is left unwritten.
    void CopyFrame(const VideoImage& image) const;

    uint32_t Active = 1;
    uint32_t FullScreen = 1;
    const char* Title = "Zonatrak #4"; // the window's; a made disk's texts may name another
    uint32_t Width = 320;
    int32_t Height = 240;
    VideoDevice* Window = nullptr;       // the device once its window exists
    uint8_t PaletteEntries[256][4] = {}; // red, green, blue, flags
    Bitmap Frame;

private:
    KeyHandler keyReleased = nullptr;
    ClickHandler clicked = nullptr;
    VideoDevice* video = nullptr;
    bool surfaces = false;
};
