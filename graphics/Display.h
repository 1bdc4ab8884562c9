// The display: the window, the 320 x 240 frame of 8-bit colour indices the
// scene draws into, the 256-colour palette, and the presentation of each
// frame: on Windows through DirectDraw (platform/windows/DirectDrawDisplay.cpp),
// elsewhere through the platform's video device (Display.cpp).  Window
// thread only.
#pragma once

#include "graphics/Bitmap.h"

#include <cstdint>

#ifdef _WIN32
// The Windows types the display keeps, declared as the system headers do.
struct HWND__;
struct IDirectDraw2;
struct IDirectDrawSurface;
struct IDirectDrawPalette;
struct IDirectDrawClipper;
struct _DDSURFACEDESC;
#else
#include "platform/VideoDevice.h"
#endif

class Display {
public:
    using KeyHandler = void (*)(int32_t virtualKey);

    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Who hears key releases in full-screen mode; set before CreateMainWindow.
    void OnKeyReleased(KeyHandler handler) { keyReleased = handler; }

    void CreateMainWindow();
    void InitSurfaces();
    // Sends PaletteEntries to the full-screen palette; elsewhere colours are
    // looked up on each Present, so a new palette shows with the next frame.
    void ApplyPalette();
    void Present();
    // Releases the window's screen objects; harmless to repeat.
    void Release();

#ifdef _WIN32
    // Locks the surface that receives the frame; the description stays
    // clear (0 bits per pixel) when a lost back buffer cannot be restored.
    void LockSurface(_DDSURFACEDESC& description);
    void UnlockSurface();
    void FlipPages();
    // Converts Frame into locked surface memory of 8 or 32 bits per pixel;
    // any other depth is left unwritten.
    void CopyFrame(const _DDSURFACEDESC& description, uint32_t bitsPerPixel);

    // The two window procedures' work, one per mode.
    intptr_t FullScreenMessage(HWND__* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    intptr_t WindowedMessage(HWND__* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
#else
    // The platform's video device; set before CreateMainWindow.
    void UseDevice(VideoDevice* device) { video = device; }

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

    // Converts Frame through PaletteEntries into 32-bit 0x00RRGGBB pixels.
    void CopyFrame32(uint32_t* pixels, int32_t pitchInPixels) const;
#endif

    uint32_t Active = 1;
    uint32_t FullScreen = 1;
    uint32_t Width = 320;
    int32_t Height = 240;
#ifdef _WIN32
    struct Rectangle {
        int32_t left, top, right, bottom;
    };
    HWND__* Window = nullptr;
    Rectangle WindowRect = {};
    IDirectDraw2* DirectDraw = nullptr;
    IDirectDrawSurface* PrimarySurface = nullptr;
    IDirectDrawSurface* BackBuffer = nullptr; // part of the flip chain: released with PrimarySurface
    IDirectDrawSurface* OffscreenSurface = nullptr;
    IDirectDrawPalette* Palette = nullptr;
    IDirectDrawClipper* Clipper = nullptr;
#else
    VideoDevice* Window = nullptr; // the device once its window exists
#endif
    uint8_t PaletteEntries[256][4] = {}; // red, green, blue, flags
    Bitmap Frame;

private:
    KeyHandler keyReleased = nullptr;
#ifndef _WIN32
    VideoDevice* video = nullptr;
    bool surfaces = false;
#endif
};
