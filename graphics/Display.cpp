// The display on top of the platform's video device.  Every failed step of
// the device is reported here, with the message and line of the step.
#include "graphics/Display.h"

#include "data/FailureReport.h"
#include "graphics/BlockMemory.h"

namespace {

// Virtual key code of Escape, which asks the device to close in either mode.
constexpr int32_t kEscape = 27;

// One row of the failure table: the device failure, the message reported and the line passed with
// it.
struct FailureText {
    VideoFailure failure;
    const char* message;
    int32_t line;
};

// Some messages carry no "Error: " prefix; that is how they have always read.
constexpr FailureText kFailureTexts[] = {
    {VideoFailure::DeviceCreate, "Error: DirectDrawCreate()", 41},
    {VideoFailure::DeviceInterface, "Error: DirectDraw->QueryInterface()", 42},
    {VideoFailure::WindowClass, "RegisterClass()", 58},
    {VideoFailure::Window, "Error: CreateWindowEx()", 77},
    {VideoFailure::CooperativeLevel, "Error: DirectDraw->SetCooperativeLevel()", 92},
    {VideoFailure::DisplayMode, "Error: DirectDraw->SetDisplayMode()", 94},
    {VideoFailure::PrimarySurface, "Error: DirectDraw->CreateSurface(Primary)", 101},
    {VideoFailure::OffscreenSurface, "Error: DirectDraw->CreateSurface(Offscreen)", 110},
    {VideoFailure::Clipper, "Error: DirectDraw->CreateClipper()", 119},
    {VideoFailure::ClipperAttach, "Error: DirectDrawSurface->SetClipper()", 120},
    {VideoFailure::ClipperWindow, "Error: DirectDrawClipper->SetHWnd()", 121},
    {VideoFailure::BackBuffer, "PrimarySurface->GetBackBuffer()", 131},
    {VideoFailure::Palette, "Error: DirectDraw->CreatePalette()", 133},
    {VideoFailure::PaletteAttach, "Error: PrimarySurface->SetPalette()", 134},
    {VideoFailure::PaletteEntries, "Error: Palette->SetEntries()", 214},
    {VideoFailure::OffscreenLock, "Error: LockSurface(Offscreen)", 221},
    {VideoFailure::BackBufferLock, "Error: LockSurface(BackBuffer)", 227},
    {VideoFailure::Blit, "Error: DirectDraw->Blt()", 269},
};

// Registered with the device in UseDevice; reports every table row for the failure, so a failure
// missing from the table reports nothing.
void ReportVideoFailure(VideoFailure failure)
{
    for (const FailureText& text : kFailureTexts) {
        if (text.failure == failure) ReportFailure(text.message, "Directx", text.line);
    }
}

} // namespace

// The frame exists whether or not a window opens: 320 x 240 at 8 bits with the plain pitch of 320.
Display::Display()
{
    Frame.Create(320, 240, 8, 0);
}

Display::~Display()
{
    Release();
}

void Display::UseDevice(VideoDevice* device)
{
    video = device;
    if (video) video->ReportFailuresTo(&ReportVideoFailure);
}

void Display::CreateMainWindow()
{
    // Without a device, the failure is reported as the device's creation.
    if (!video) {
        ReportVideoFailure(VideoFailure::DeviceCreate);
        return; // nothing later may use a screen that does not exist
    }
    // Window stays null when opening fails, and every later call that needs a screen checks it
    // first.
    if (video->OpenWindow(Title, static_cast<int32_t>(Width), Height, FullScreen != 0)) Window = video;
}

void Display::InitSurfaces()
{
    if (!Window) return;
    // All 256 entries start black before the surfaces are made.
    for (auto& entry : PaletteEntries) entry[0] = entry[1] = entry[2] = entry[3] = 0;
    surfaces = video->CreateSurfaces();
}

void Display::ApplyPalette()
{
    // Nothing happens before InitSurfaces has created surfaces, or in a window.
    if (FullScreen && surfaces) video->SetPalette(PaletteEntries);
}

void Display::Present()
{
    // A full-screen display shows nothing while inactive, a window nothing
    // while minimised.
    if (!surfaces || (FullScreen ? !Active : video->Minimized())) return;
    // Lock, copy, unlock, show: the frame is written only while the image is locked.
    VideoImage image;
    video->LockImage(image);
    CopyFrame(image);
    video->UnlockImage();
    video->ShowImage();
}

void Display::CopyFrame(const VideoImage& image) const
{
    // A lock that produced no memory is skipped.
    if (!image.pixels) return;
    // Locals, so the stores into the image cannot be taken to change them.
    const int32_t width = static_cast<int32_t>(Width) < Frame.Width ? static_cast<int32_t>(Width) : Frame.Width;
    const int32_t height = Height < Frame.Height ? Height : Frame.Height;
    auto* target = static_cast<uint8_t*>(image.pixels);
    // Row offsets y * pitch are computed in ptrdiff_t.
    const ptrdiff_t pitch = image.pitch;
    if (image.bitsPerPixel == 8) {
        for (int32_t y = 0; y < height; ++y)
            CopyBytes(Frame.Pixels + static_cast<size_t>(y) * Frame.Pitch, target + y * pitch,
                      static_cast<size_t>(width));
    } else if (image.bitsPerPixel == 32) {
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            // An entry of red 0x12, green 0x34, blue 0x56 becomes 0x00123456, and the flags byte
            // is dropped; the table is built once per call, so each pixel costs one lookup.
            colours[i] = static_cast<uint32_t>(PaletteEntries[i][0]) << 16 |
                         static_cast<uint32_t>(PaletteEntries[i][1]) << 8 | PaletteEntries[i][2];
        }
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* source = Frame.Pixels + static_cast<size_t>(y) * Frame.Pitch;
            auto* row = reinterpret_cast<uint32_t*>(target + y * pitch);
            for (int32_t x = 0; x < width; ++x) row[x] = colours[source[x]];
        }
    }
}

void Display::Release()
{
    // After this, Present, PollEvent, WaitEvent and Minimized do nothing, since surfaces and
    // Window are cleared.
    surfaces = false;
    Window = nullptr;
    if (video) video->Release();
}

bool Display::PollEvent(VideoEvent& event)
{
    // Without a window the device is never asked.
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
    // Quit releases the screen objects and returns false so the main loop ends.
    case VideoEvent::Kind::Quit: Release(); return false;
    case VideoEvent::Kind::FocusGained:
        Active = 1;
        Present(); // the current frame shows again at once
        break;
    case VideoEvent::Kind::FocusLost: Active = 0; break;
    case VideoEvent::Kind::KeyDown:
        if (event.virtualKey == kEscape) video->RequestClose();
        break;
    case VideoEvent::Kind::KeyUp:
        // Handlers are optional; with none set, key releases and clicks are dropped.
        if (keyReleased) keyReleased(event.virtualKey);
        break;
    case VideoEvent::Kind::Click:
        if (clicked) clicked(event.x, event.y);
        break;
    default: break;
    }
    return true;
}

bool Display::WindowedEvent(const VideoEvent& event)
{
    switch (event.kind) {
    case VideoEvent::Kind::Quit: Release(); return false;
    case VideoEvent::Kind::FocusGained: Active = 1; break;
    case VideoEvent::Kind::FocusLost: Active = 0; break;
    // A window repaints the current frame whenever it is uncovered.
    case VideoEvent::Kind::Exposed: Present(); break;
    case VideoEvent::Kind::KeyDown:
        if (event.virtualKey == kEscape) video->RequestClose();
        break;
    default: break; // key releases and clicks do nothing in a window
    }
    return true;
}
