// The display on top of the platform's video device.  Each failing step is
// reported with the message of the step it stands for.
#include "graphics/Display.h"

#include "data/FailureReport.h"

namespace {
constexpr int32_t kEscape = 27;
}

Display::Display()
{
    Frame.Create(320, 240, 8, 0);
}

Display::~Display()
{
    Release();
}

void Display::CreateMainWindow()
{
    if (!video || !video->Init()) {
        ReportFailure("Error: DirectDrawCreate()", "Directx", 41);
        return; // nothing later may use a screen that does not exist
    }
    if (!video->OpenWindow("Zonatrak #4", static_cast<int32_t>(Width), Height, FullScreen != 0)) {
        ReportFailure("Error: CreateWindowEx()", "Directx", 77);
        return;
    }
    Window = video;
}

void Display::InitSurfaces()
{
    if (!Window) return;
    if (FullScreen && !video->EnterFullScreen()) ReportFailure("Error: DirectDraw->SetDisplayMode()", "Directx", 94);
    if (!video->CreateSurfaces()) {
        ReportFailure("Error: DirectDraw->CreateSurface(Primary)", "Directx", 101);
        return;
    }
    for (auto& entry : PaletteEntries) entry[0] = entry[1] = entry[2] = entry[3] = 0;
    surfaces = true;
}

void Display::ApplyPalette()
{
}

void Display::Present()
{
    if (!surfaces || !Active || video->Minimized()) return;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!video->LockImage(pixels, pitch)) {
        ReportFailure(FullScreen ? "Error: LockSurface(BackBuffer)" : "Error: LockSurface(Offscreen)", "Directx",
                      FullScreen ? 227 : 221);
        return;
    }
    CopyFrame32(pixels, pitch);
    video->UnlockImage();
    video->ShowImage();
}

void Display::CopyFrame32(uint32_t* pixels, int32_t pitchInPixels) const
{
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = static_cast<uint32_t>(PaletteEntries[i][0]) << 16 | static_cast<uint32_t>(PaletteEntries[i][1]) << 8 |
                     PaletteEntries[i][2];
    }
    // Locals, so the stores into the image cannot be taken to change them.
    const int32_t width = static_cast<int32_t>(Width) < Frame.Width ? static_cast<int32_t>(Width) : Frame.Width;
    const int32_t height = Height < Frame.Height ? Height : Frame.Height;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = Frame.Pixels + static_cast<size_t>(y) * Frame.Pitch;
        uint32_t* target = pixels + static_cast<ptrdiff_t>(y) * pitchInPixels;
        for (int32_t x = 0; x < width; ++x) target[x] = colours[source[x]];
    }
}

void Display::Release()
{
    surfaces = false;
    Window = nullptr;
    if (video) video->Release();
}

bool Display::PollEvent(VideoEvent& event)
{
    return Window && video->PollEvent(event);
}

void Display::WaitEvent()
{
    if (Window) video->WaitEvent();
}

bool Display::Minimized() const
{
    return Window && video->Minimized();
}

bool Display::FullScreenEvent(const VideoEvent& event)
{
    switch (event.kind) {
    case VideoEvent::Kind::Quit:
        Release();
        return false;
    case VideoEvent::Kind::FocusGained:
        Active = 1;
        Present(); // the current frame shows again at once
        break;
    case VideoEvent::Kind::FocusLost: Active = 0; break;
    case VideoEvent::Kind::KeyDown:
        if (event.virtualKey == kEscape) video->RequestClose();
        break;
    case VideoEvent::Kind::KeyUp:
        if (keyReleased) keyReleased(event.virtualKey);
        break;
    default: break;
    }
    return true;
}

bool Display::WindowedEvent(const VideoEvent& event)
{
    switch (event.kind) {
    case VideoEvent::Kind::Quit:
        Release();
        return false;
    case VideoEvent::Kind::FocusGained: Active = 1; break;
    case VideoEvent::Kind::FocusLost: Active = 0; break;
    case VideoEvent::Kind::Exposed: Present(); break;
    case VideoEvent::Kind::KeyDown:
        if (event.virtualKey == kEscape) video->RequestClose();
        break;
    default: break; // key releases do nothing in a window
    }
    return true;
}
