// The window and screen on SDL2.  Window thread only.
#pragma once

#include "platform/VideoDevice.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_KeyboardEvent;

class SdlVideoDevice final : public VideoDevice {
public:
    ~SdlVideoDevice() override { Release(); }

    bool OpenWindow(const char* title, int32_t width, int32_t height, bool fullScreen) override;
    bool CreateSurfaces() override;
    void LockImage(VideoImage& image) override;
    void UnlockImage() override;
    void ShowImage() override;
    bool PollEvent(VideoEvent& event) override;
    void WaitEvent() override;
    void RequestClose() override;
    bool Minimized() const override;
    void Release() override;

private:
    bool Init();
    bool EnterFullScreen();
    void LeaveFullScreen();
    void CoverDisplay();
    bool TakeAltEnter(const SDL_KeyboardEvent& key);
    void PaceByTimer();

    bool initialised_ = false;
    bool fullScreen_ = false;   // as the window is now: Alt+Enter switches it for the rest of the run
    bool altEnterHeld_ = false; // the Enter of an Alt+Enter is down: its release is the device's too
    bool locked_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t refreshesPerFrame_ = 0; // 0: no vsync or unknown refresh, a timer paces frames
    uint64_t nextFrameTicks_ = 0;
};
