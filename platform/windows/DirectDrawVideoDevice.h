// The video device on Windows: the window with its two window procedures,
// and DirectDraw through IDirectDraw2, full screen at the image size with 8
// bits per pixel, a flip chain and a palette, or windowed through a clipper
// and an off-screen surface in the desktop's format.  Window thread only:
// the procedures run inside PollEvent's dispatch.
#pragma once

#include "platform/VideoDevice.h"

#include <windows.h>

#include <ddraw.h>

class DirectDrawVideoDevice final : public VideoDevice {
public:
    DirectDrawVideoDevice() = default;
    ~DirectDrawVideoDevice() override { Release(); }
    DirectDrawVideoDevice(const DirectDrawVideoDevice&) = delete;
    DirectDrawVideoDevice& operator=(const DirectDrawVideoDevice&) = delete;

    bool OpenWindow(const char* title, int32_t width, int32_t height, bool fullScreen) override;
    bool CreateSurfaces() override;
    void SetPalette(const uint8_t (*entries)[4]) override;
    void LockImage(VideoImage& image) override;
    void UnlockImage() override;
    void ShowImage() override;
    bool PollEvent(VideoEvent& event) override;
    void WaitEvent() override;
    void RequestClose() override;
    bool Minimized() const override;
    void Release() override;

    // The two window procedures' work, one per mode.
    LRESULT FullScreenMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WindowedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT SharedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateDirectDraw();
    void CreateWindowedSurfaces();
    void CreateFlipChain();
    // Locks the surface that receives the image; the description stays
    // clear (0 bits per pixel) when a lost back buffer cannot be restored.
    void LockSurface(DDSURFACEDESC& description);
    void UnlockSurface();
    void FlipPages();
    void ClearSurface(size_t bytesPerPixel);
    void BlitToClientArea(HWND window);
    void Queue(VideoEvent::Kind kind, int32_t virtualKey = 0);

    bool fullScreen_ = true;
    LONG width_ = 0;
    LONG height_ = 0;
    HWND window_ = nullptr;
    RECT windowRect_ = {};
    IDirectDraw2* directDraw_ = nullptr;
    IDirectDrawSurface* primarySurface_ = nullptr;
    IDirectDrawSurface* backBuffer_ = nullptr; // part of the flip chain: released with primarySurface_
    IDirectDrawSurface* offscreenSurface_ = nullptr;
    IDirectDrawPalette* palette_ = nullptr;
    IDirectDrawClipper* clipper_ = nullptr;

    // Events the window procedures produced, waiting for PollEvent.
    static constexpr int kQueueSize = 64;
    VideoEvent events_[kQueueSize] = {};
    int firstEvent_ = 0;
    int eventCount_ = 0;
};
