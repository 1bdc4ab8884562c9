// The window and screen on SDL2.
#include "platform/sdl/SdlVideoDevice.h"

#include <SDL.h>

#include <initializer_list>
#include <string>

namespace {

constexpr int32_t kSceneRate = 60; // the scene is made for about 60 frames per second

int32_t VirtualKey(SDL_Keycode key)
{
    if (key == SDLK_ESCAPE) return 27;
    if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key == SDLK_SPACE) return 32;
    if (key == SDLK_RETURN) return 13;
    return 0;
}

// The largest whole factor of the image that fits the area, at least 1.
int32_t ScaleFactor(int32_t areaWidth, int32_t areaHeight, int32_t width, int32_t height)
{
    int32_t factor = areaWidth / width < areaHeight / height ? areaWidth / width : areaHeight / height;
    return factor < 1 ? 1 : factor;
}

int DisplayOf(SDL_Window* window)
{
    const int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    return index < 0 ? 0 : index;
}

// The factor a window opens at: the largest that leaves a tenth of the
// desktop's free area around it, room for the window's frame and a margin.
int32_t WindowFactor(int display, int32_t width, int32_t height)
{
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return 1;
    return ScaleFactor(usable.w * 9 / 10, usable.h * 9 / 10, width, height);
}

// SDL falls back to drivers that draw nowhere when it reaches no display;
// one of them is only right when it was asked for by name.
bool ShowsWindows(const char* driver)
{
    if (!driver) return false;
    const std::string name = driver;
    if (name != "offscreen" && name != "dummy" && name != "evdev") return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && name == asked;
}

} // namespace

bool SdlVideoDevice::Init()
{
    if (initialised_) return true;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (!ShowsWindows(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    initialised_ = true;
    SDL_DisableScreenSaver();
    return true;
}

bool SdlVideoDevice::OpenWindow(const char* title, int32_t width, int32_t height, bool fullScreen)
{
    if (!Init()) {
        Fail(VideoFailure::DeviceCreate);
        return false;
    }
    fullScreen_ = fullScreen;
    width_ = width;
    height_ = height;
    // A full-screen window is made full screen from the start (switching a
    // shown window costs a round trip to the window manager), and at the
    // desktop's place and size, which is all it gets where no window manager
    // acts on the request (a bare X server, a kiosk).  It is made for OpenGL
    // where it can be, so the renderer need not build it again.
    const int32_t factor = WindowFactor(0, width, height);
    SDL_Rect area = {static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), width * factor,
                     height * factor};
    if (fullScreen && SDL_GetDisplayBounds(0, &area) != 0)
        area = {static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), width, height};
    const Uint32 flags = fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE
                                    : SDL_WINDOW_RESIZABLE;
    for (Uint32 extra : {Uint32{SDL_WINDOW_OPENGL}, Uint32{0}}) {
        window_ = SDL_CreateWindow(title, area.x, area.y, area.w, area.h, flags | extra);
        if (window_) break;
    }
    if (!window_) {
        Fail(VideoFailure::Window);
        return false;
    }
    SDL_SetWindowMinimumSize(window_, width, height);
    return true;
}

bool SdlVideoDevice::EnterFullScreen()
{
    if (!window_) return false;
    const bool already = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (!already) CoverDisplay();
    if (!already && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    fullScreen_ = true;
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

// Where no window manager acts on the full-screen request, the window covers
// the display only when it is given the display's place and size itself.
void SdlVideoDevice::CoverDisplay()
{
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(DisplayOf(window_), &bounds) != 0) return;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
}

void SdlVideoDevice::LeaveFullScreen()
{
    if (!window_ || SDL_SetWindowFullscreen(window_, 0) != 0) return;
    fullScreen_ = false;
    const int display = DisplayOf(window_);
    const int32_t factor = WindowFactor(display, width_, height_);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, width_ * factor, height_ * factor);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    SDL_ShowCursor(SDL_ENABLE);
}

// Alt+Enter switches between full screen and a window; neither its press
// nor its release reaches the program as a key.
bool SdlVideoDevice::TakeAltEnter(const SDL_KeyboardEvent& key)
{
    const bool enter = key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER;
    if (!enter) return false;
    if (key.type == SDL_KEYUP) {
        const bool taken = altEnterHeld_;
        altEnterHeld_ = false;
        return taken;
    }
    if (!(key.keysym.mod & KMOD_ALT)) return false;
    if (!key.repeat) {
        if (fullScreen_) LeaveFullScreen();
        else if (!EnterFullScreen()) Fail(VideoFailure::DisplayMode);
    }
    altEnterHeld_ = true;
    return true;
}

bool SdlVideoDevice::CreateSurfaces()
{
    if (!window_) return false;
    if (fullScreen_ && !EnterFullScreen()) Fail(VideoFailure::DisplayMode);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_)
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    if (!texture_) {
        Fail(VideoFailure::PrimarySurface);
        return false;
    }

    SDL_RendererInfo info;
    SDL_DisplayMode mode;
    const bool vsync = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    const int index = SDL_GetWindowDisplayIndex(window_);
    refreshesPerFrame_ = 0;
    if (vsync && index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0) {
        // The whole number of refreshes that brings refresh / n closest to 60.
        refreshesPerFrame_ = (mode.refresh_rate + kSceneRate / 2) / kSceneRate;
        if (refreshesPerFrame_ < 1) refreshesPerFrame_ = 1;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
}

void SdlVideoDevice::LockImage(VideoImage& image)
{
    image = VideoImage{};
    if (!texture_) return;
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &memory, &pitch) != 0) {
        Fail(fullScreen_ ? VideoFailure::BackBufferLock : VideoFailure::OffscreenLock);
        return;
    }
    locked_ = true;
    image.pixels = memory;
    image.pitch = pitch;
    image.bitsPerPixel = 32;
}

void SdlVideoDevice::UnlockImage()
{
    if (locked_) SDL_UnlockTexture(texture_);
    locked_ = false;
}

void SdlVideoDevice::ShowImage()
{
    if (!renderer_) return;
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const int32_t factor = ScaleFactor(outputWidth, outputHeight, width_, height_);
    const SDL_Rect target = {(outputWidth - width_ * factor) / 2, (outputHeight - height_ * factor) / 2,
                             width_ * factor, height_ * factor};
    const int32_t presents = refreshesPerFrame_ > 0 ? refreshesPerFrame_ : 1;
    for (int32_t i = 0; i < presents; ++i) {
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        SDL_RenderPresent(renderer_);
    }
    if (refreshesPerFrame_ == 0) PaceByTimer();
}

void SdlVideoDevice::PaceByTimer()
{
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t now = SDL_GetPerformanceCounter();
    const uint64_t frame = frequency / kSceneRate;
    if (nextFrameTicks_ == 0 || now > nextFrameTicks_ + frame) nextFrameTicks_ = now; // start, or fell behind
    nextFrameTicks_ += frame;
    if (nextFrameTicks_ > now) SDL_Delay(static_cast<Uint32>((nextFrameTicks_ - now) * 1000 / frequency));
}

bool SdlVideoDevice::PollEvent(VideoEvent& event)
{
    SDL_Event sdl;
    if (!initialised_ || !SDL_PollEvent(&sdl)) return false;
    event = VideoEvent{};
    switch (sdl.type) {
    case SDL_QUIT: event.kind = VideoEvent::Kind::Quit; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (TakeAltEnter(sdl.key)) break;
        event.kind = sdl.type == SDL_KEYDOWN ? VideoEvent::Kind::KeyDown : VideoEvent::Kind::KeyUp;
        event.virtualKey = VirtualKey(sdl.key.keysym.sym);
        break;
    case SDL_WINDOWEVENT:
        switch (sdl.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: event.kind = VideoEvent::Kind::FocusGained; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: event.kind = VideoEvent::Kind::FocusLost; break;
        case SDL_WINDOWEVENT_MINIMIZED: event.kind = VideoEvent::Kind::Minimized; break;
        case SDL_WINDOWEVENT_RESTORED: event.kind = VideoEvent::Kind::Restored; break;
        case SDL_WINDOWEVENT_EXPOSED: event.kind = VideoEvent::Kind::Exposed; break;
        default: break;
        }
        break;
    default: break;
    }
    return true;
}

void SdlVideoDevice::WaitEvent()
{
    if (initialised_) SDL_WaitEvent(nullptr);
}

void SdlVideoDevice::RequestClose()
{
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

bool SdlVideoDevice::Minimized() const
{
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED);
}

void SdlVideoDevice::Release()
{
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    locked_ = false;
    window_ = nullptr;
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    initialised_ = false;
}
