// The video device on Windows: the window, its two window procedures, and
// DirectDraw.  Every failed call is named to the display, which reports it.
#include "platform/windows/DirectDrawVideoDevice.h"

#include <cstring>

namespace {

constexpr const char* kClassName = "OrvakWindowClass";

// The device whose window this process shows; the window procedures forward
// to it.
DirectDrawVideoDevice* WindowOwner = nullptr;

// Messages that arrive before OpenWindow sets WindowOwner get the default handling.
LRESULT CALLBACK FullScreenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!WindowOwner) return DefWindowProcA(window, message, wParam, lParam);
    return WindowOwner->FullScreenMessage(window, message, wParam, lParam);
}

LRESULT CALLBACK WindowedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!WindowOwner) return DefWindowProcA(window, message, wParam, lParam);
    return WindowOwner->WindowedMessage(window, message, wParam, lParam);
}

// The menu key, the screen saver and monitor power-down stay off while the
// disk plays.
bool IsBlockedSystemCommand(WPARAM wParam)
{
    // The system uses the low four bits of a system command's wParam, so they are masked off
    // before the comparison.
    const WPARAM command = wParam & 0xFFF0;
    return command == SC_KEYMENU || command == SC_SCREENSAVE || command == SC_MONITORPOWER;
}

// The client area in screen coordinates.
RECT ClientRectOnScreen(HWND window)
{
    // Shifting the client rectangle by its origin's screen position gives the target for Blts to
    // the primary surface, which covers the whole screen.
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&client, origin.x, origin.y);
    return client;
}

} // namespace

bool DirectDrawVideoDevice::OpenWindow(const char* title, int32_t width, int32_t height, bool fullScreen)
{
    // This is set first, because CreateWindowExA sends messages to the window procedure before it
    // returns.
    WindowOwner = this;
    fullScreen_ = fullScreen;
    width_ = width;
    height_ = height;
    // DirectDraw is made before the window; its failures are reported through Fail but do not stop
    // OpenWindow.
    CreateDirectDraw();

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = fullScreen ? FullScreenWindowProc : WindowedWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = fullScreen ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : nullptr;
    windowClass.lpszClassName = kClassName;
    // A failed registration is reported and OpenWindow goes on; only the window's creation decides
    // the result.
    if (!RegisterClassA(&windowClass)) Fail(VideoFailure::WindowClass);

    // One pixel short of the image on each axis, as the window has always been.
    windowRect_ = {0, 0, width_ - 1, height_ - 1};
    // A 320 x 240 image gives a 319 x 239 client area. When windowed, AdjustWindowRect widens
    // windowRect_ by the frame and caption, which makes left and top negative.
    if (!fullScreen) AdjustWindowRect(&windowRect_, WS_OVERLAPPEDWINDOW, FALSE);
    const int windowWidth = windowRect_.right - windowRect_.left;
    const int windowHeight = windowRect_.bottom - windowRect_.top;
    int x = 0;
    int y = 0;
    if (!fullScreen) {
        // The window is centred on the primary screen; the position is negative when the window is
        // wider than the screen.
        x = (GetSystemMetrics(SM_CXSCREEN) - windowWidth) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - windowHeight) / 2;
    }
    window_ =
        CreateWindowExA(fullScreen ? WS_EX_TOPMOST : 0, kClassName, title, fullScreen ? WS_POPUP : WS_OVERLAPPEDWINDOW,
                        x, y, windowWidth, windowHeight, nullptr, nullptr, instance, nullptr);
    // Only a missing window makes OpenWindow false; DirectDraw failures show up when
    // CreateSurfaces runs.
    if (!window_) {
        Fail(VideoFailure::Window);
        return false;
    }
    return true;
}

void DirectDrawVideoDevice::CreateDirectDraw()
{
    IDirectDraw* first = nullptr;
    if (DirectDrawCreate(nullptr, &first, nullptr) != DD_OK) {
        first = nullptr;
        Fail(VideoFailure::DeviceCreate);
    }
    if (!first) return;
    // QueryInterface takes its own reference for IDirectDraw2, so the first interface is released
    // either way and only directDraw_ is kept.
    if (first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&directDraw_)) != S_OK) {
        directDraw_ = nullptr;
        Fail(VideoFailure::DeviceInterface);
    }
    first->Release();
}

bool DirectDrawVideoDevice::CreateSurfaces()
{
    // After an ignored failure to create the DirectDraw object there is
    // nothing to set up.
    if (!window_ || !directDraw_) return false;
    // Full screen shows the window and hides the pointer before taking the exclusive level on it.
    if (fullScreen_) {
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        SetCursor(nullptr);
    }
    // SetDisplayMode and flipping need the exclusive full-screen level; a window shares the
    // desktop at the normal level.
    if (directDraw_->SetCooperativeLevel(window_, fullScreen_ ? DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN : DDSCL_NORMAL) !=
        DD_OK)
        Fail(VideoFailure::CooperativeLevel);
    // The mode is the image's own size at 8 bits, so in full screen LockImage hands out palette
    // indices written straight into the back buffer.
    if (fullScreen_ && directDraw_->SetDisplayMode(width_, height_, 8, 0, 0) != DD_OK) Fail(VideoFailure::DisplayMode);

    DDSURFACEDESC primary = {};
    primary.dwSize = sizeof primary;
    if (fullScreen_) {
        primary.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        primary.dwBackBufferCount = 1;
    } else {
        primary.dwFlags = DDSD_CAPS;
        primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    }
    // Only a failed primary makes this false. Parts made after it are reported when they fail, but
    // the result is still true; their pointers stay null and the methods that use them skip.
    if (directDraw_->CreateSurface(&primary, &primarySurface_, nullptr) != DD_OK) {
        primarySurface_ = nullptr;
        Fail(VideoFailure::PrimarySurface);
        return false; // everything else hangs on the primary surface
    }
    if (fullScreen_) CreateFlipChain();
    else CreateWindowedSurfaces();
    return true;
}

void DirectDrawVideoDevice::CreateWindowedSurfaces()
{
    DDSURFACEDESC offscreen = {};
    offscreen.dwSize = sizeof offscreen;
    offscreen.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    offscreen.dwWidth = width_;
    offscreen.dwHeight = height_;
    offscreen.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN; // no pixel format: the desktop's
    if (directDraw_->CreateSurface(&offscreen, &offscreenSurface_, nullptr) != DD_OK) {
        offscreenSurface_ = nullptr;
        Fail(VideoFailure::OffscreenSurface);
    }
    // Passing 0 clears at the desktop's own depth, for example 1280 bytes a row for 320 pixels at
    // 32 bits.
    if (offscreenSurface_) ClearSurface(0);
    // A clipper bound to the window keeps Blts to the primary, the whole screen, within the
    // window's visible parts.
    if (directDraw_->CreateClipper(0, &clipper_, nullptr) != DD_OK) {
        clipper_ = nullptr;
        Fail(VideoFailure::Clipper);
    }
    if (clipper_) {
        if (primarySurface_->SetClipper(clipper_) != DD_OK) Fail(VideoFailure::ClipperAttach);
        if (clipper_->SetHWnd(0, window_) != DD_OK) Fail(VideoFailure::ClipperWindow);
    }
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // Focus brings the keys to this window's procedure and so into the event queue.
    SetFocus(window_);
}

void DirectDrawVideoDevice::CreateFlipChain()
{
    DDSCAPS backCaps = {};
    backCaps.dwCaps = DDSCAPS_BACKBUFFER;
    // Without a back buffer, LockSurface locks nothing and the black-page loop below does not run.
    if (primarySurface_->GetAttachedSurface(&backCaps, &backBuffer_) != DD_OK) {
        backBuffer_ = nullptr;
        Fail(VideoFailure::BackBuffer);
    }
    // The palette starts black; SetPalette loads the colours later.
    PALETTEENTRY black[256] = {};
    if (directDraw_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, black, &palette_, nullptr) != DD_OK) {
        palette_ = nullptr;
        Fail(VideoFailure::Palette);
    }
    if (palette_ && primarySurface_->SetPalette(palette_) != DD_OK) Fail(VideoFailure::PaletteAttach);

    // Both pages of the flip chain start black.
    for (int page = 0; page < 2 && backBuffer_; ++page) {
        // The 8-bit mode uses one byte a pixel. Each cleared page is flipped to the front, so
        // after two passes both pages are zeroed.
        ClearSurface(1);
        FlipPages();
    }
}

// Zeroes the rows of the surface that receives the image; bytesPerPixel 0
// takes the surface's own depth.
void DirectDrawVideoDevice::ClearSurface(size_t bytesPerPixel)
{
    DDSURFACEDESC locked;
    // This goes through LockSurface, so full screen clears the back buffer and a window clears the
    // offscreen surface; a failed lock clears nothing but still unlocks.
    LockSurface(locked);
    if (locked.lpSurface) {
        if (bytesPerPixel == 0) bytesPerPixel = locked.ddpfPixelFormat.dwRGBBitCount / 8;
        const size_t rowBytes = static_cast<size_t>(width_) * bytesPerPixel;
        // Rows step by lPitch, which may exceed rowBytes, so any padding is left alone.
        for (LONG row = 0; row < height_; ++row)
            std::memset(static_cast<uint8_t*>(locked.lpSurface) + static_cast<size_t>(row) * locked.lPitch, 0,
                        rowBytes);
    }
    UnlockSurface();
}

void DirectDrawVideoDevice::SetPalette(const uint8_t (*entries)[4])
{
    if (!fullScreen_ || !palette_) return; // a window converts through the display's colours instead
    // PALETTEENTRY is red, green, blue, flags: the entries' own layout.
    auto* colours = reinterpret_cast<PALETTEENTRY*>(const_cast<uint8_t(*)[4]>(entries));
    // All 256 entries are set, starting at index 0.
    if (palette_->SetEntries(0, 0, 256, colours) != DD_OK) Fail(VideoFailure::PaletteEntries);
}

void DirectDrawVideoDevice::LockSurface(DDSURFACEDESC& description)
{
    // The description is zeroed and sized first, so each early return leaves lpSurface null, the
    // sign that callers test.
    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    if (!fullScreen_) {
        if (!offscreenSurface_) return;
        if (offscreenSurface_->Lock(nullptr, &description, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK) {
            std::memset(&description, 0, sizeof description); // nothing may be copied into it
            Fail(VideoFailure::OffscreenLock);
        }
        return;
    }
    if (!backBuffer_) return;
    // A lost flip chain is restored through its primary, and the palette is then set on the
    // primary again.
    if (backBuffer_->IsLost() == DDERR_SURFACELOST) {
        // Not reported: the next frame tries again.
        if (primarySurface_->Restore() != DD_OK) return;
        primarySurface_->SetPalette(palette_);
    }
    if (backBuffer_->Lock(nullptr, &description, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK) {
        std::memset(&description, 0, sizeof description);
        Fail(VideoFailure::BackBufferLock);
    }
}

void DirectDrawVideoDevice::UnlockSurface()
{
    IDirectDrawSurface* surface = fullScreen_ ? backBuffer_ : offscreenSurface_;
    if (surface) surface->Unlock(nullptr);
}

void DirectDrawVideoDevice::FlipPages()
{
    if (!primarySurface_) return;
    // DDFLIP_WAIT waits until the flip can be made. A lost chain is restored and the flip tried
    // again; a failed restore drops it, and any other error ends the loop unreported.
    while (primarySurface_->Flip(nullptr, DDFLIP_WAIT) == DDERR_SURFACELOST) {
        if (primarySurface_->Restore() != DD_OK) return;
        primarySurface_->SetPalette(palette_);
    }
}

void DirectDrawVideoDevice::LockImage(VideoImage& image)
{
    // A failed lock leaves pixels null. The order is LockImage, writing, UnlockImage, then
    // ShowImage, and the surface stays locked between the first two.
    image = VideoImage{};
    DDSURFACEDESC locked;
    LockSurface(locked);
    if (!locked.lpSurface) return;
    image.pixels = locked.lpSurface;
    image.pitch = locked.lPitch;
    // Depth and pitch are the surface's own: 8 bits in full screen after SetDisplayMode, the
    // desktop's depth in a window. The pitch may exceed width times bytes per pixel.
    image.bitsPerPixel = static_cast<int32_t>(locked.ddpfPixelFormat.dwRGBBitCount);
}

void DirectDrawVideoDevice::UnlockImage()
{
    UnlockSurface();
}

void DirectDrawVideoDevice::ShowImage()
{
    if (fullScreen_) {
        // In full screen the image is already in the back buffer, and the flip brings it to the
        // front.
        FlipPages();
        return;
    }
    if (!primarySurface_ || !offscreenSurface_) return;
    RECT source = {0, 0, width_ - 1, height_ - 1};
    RECT target = ClientRectOnScreen(window_);
    // A minimised window gets no blit.
    if (IsIconic(window_)) return;
    // Waiting for vertical blank to begin lets the stretch land between two refreshes of the
    // display.
    directDraw_->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    // Stretches the source, one pixel short on each axis, to whatever size
    // the client area has.
    if (primarySurface_->Blt(&target, offscreenSurface_, &source, 0, nullptr) != DD_OK) Fail(VideoFailure::Blit);
}

void DirectDrawVideoDevice::BlitToClientArea(HWND window)
{
    // This is the same stretch as ShowImage, without the vertical-blank wait, and its result is
    // not checked.
    if (IsIconic(window) || !primarySurface_ || !offscreenSurface_) return;
    RECT source = {0, 0, width_ - 1, height_ - 1};
    RECT target = ClientRectOnScreen(window);
    primarySurface_->Blt(&target, offscreenSurface_, &source, 0, nullptr);
}

bool DirectDrawVideoDevice::PollEvent(VideoEvent& event)
{
    MSG message;
    // Messages are pumped only while the queue is empty, and one dispatched message may queue
    // several events through the window procedures. PM_NOREMOVE only checks, so once both are
    // empty false comes back without blocking; GetMessageA then removes the message it saw.
    while (eventCount_ == 0) {
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) return false;
        // 0 is the quit message; -1 (a broken call) would repeat for ever.
        if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
            // The quit message becomes a Quit event that is returned at once and never queued; by
            // the loop's condition the queue is empty here.
            event = VideoEvent{};
            event.kind = VideoEvent::Kind::Quit;
            return true;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message); // the window procedures queue what matters
    }
    // The oldest event leaves first, and the ring index wraps at kQueueSize.
    event = events_[firstEvent_];
    firstEvent_ = (firstEvent_ + 1) % kQueueSize;
    --eventCount_;
    return true;
}

void DirectDrawVideoDevice::Queue(VideoEvent::Kind kind, int32_t virtualKey)
{
    if (eventCount_ == kQueueSize) return; // more than anyone can type between two frames
    // The slot after the last queued event wraps modulo kQueueSize; only kind and virtualKey are
    // written into it.
    VideoEvent& event = events_[(firstEvent_ + eventCount_) % kQueueSize];
    event.kind = kind;
    event.virtualKey = virtualKey;
    ++eventCount_;
}

void DirectDrawVideoDevice::WaitEvent()
{
    // This blocks the window thread until a new message arrives; PollEvent then dispatches it.
    WaitMessage();
}

void DirectDrawVideoDevice::RequestClose()
{
    // DefWindowProcA answers WM_CLOSE by destroying the window. WM_DESTROY then releases the
    // surfaces and posts the quit message, which PollEvent returns as a Quit event.
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
}

bool DirectDrawVideoDevice::Minimized() const
{
    return window_ && IsIconic(window_);
}

void DirectDrawVideoDevice::Release()
{
    // Parts are released from the ones made last back to DirectDraw, which made all of them; the
    // clipper is detached from the primary before it goes.
    if (!fullScreen_) {
        if (offscreenSurface_) {
            offscreenSurface_->Release();
            offscreenSurface_ = nullptr;
        }
        if (clipper_) {
            if (primarySurface_) primarySurface_->SetClipper(nullptr);
            clipper_->Release();
            clipper_ = nullptr;
        }
    }
    if (primarySurface_) {
        primarySurface_->Release();
        primarySurface_ = nullptr;
    }
    backBuffer_ = nullptr; // went with the flip chain
    if (palette_) {
        palette_->Release();
        palette_ = nullptr;
    }
    if (directDraw_) {
        directDraw_->Release();
        directDraw_ = nullptr;
    }
}

LRESULT DirectDrawVideoDevice::FullScreenMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // A nonzero wParam means this program is activated. After queuing, the message still gets the
    // default handling below.
    case WM_ACTIVATEAPP: Queue(wParam ? VideoEvent::Kind::FocusGained : VideoEvent::Kind::FocusLost); break;
    case WM_SETCURSOR:
        SetCursor(nullptr); // the mouse pointer stays hidden
        return 1;
    // Every other message goes to SharedMessage, which calls DefWindowProcA itself, so each
    // message reaches the default handling at most once.
    default: return SharedMessage(window, message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT DirectDrawVideoDevice::WindowedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATE: Queue(wParam ? VideoEvent::Kind::FocusGained : VideoEvent::Kind::FocusLost); break;
    case WM_ERASEBKGND:
        BlitToClientArea(window); // the last image, without waiting for the next frame
        // Returning 0 skips DefWindowProcA, and with no class brush nothing else paints the
        // background.
        return 0;
    case WM_GETMINMAXINFO: {
        // The smallest outer size the window can be dragged to is that of the width_ - 1 by
        // height_ - 1 client area, so it can grow but never shrink below the image.
        RECT rect = {0, 0, width_ - 1, height_ - 1};
        AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = rect.right - rect.left;
        info->ptMinTrackSize.y = rect.bottom - rect.top;
        return 0;
    }
    default: return SharedMessage(window, message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// What both window procedures do alike; everything else has the default
// handling.
LRESULT DirectDrawVideoDevice::SharedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The surfaces go with the window, and PostQuitMessage makes PollEvent's next GetMessageA
    // return 0, so PollEvent reports Quit.
    case WM_DESTROY:
        Release();
        PostQuitMessage(0);
        break;
    // KeyDown and KeyUp carry wParam, the virtual-key code.
    case WM_KEYDOWN: Queue(VideoEvent::Kind::KeyDown, static_cast<int32_t>(wParam)); break;
    case WM_KEYUP: Queue(VideoEvent::Kind::KeyUp, static_cast<int32_t>(wParam)); break;
    case WM_SYSCOMMAND:
        // Returning 0 swallows the command; every other system command reaches DefWindowProcA.
        if (IsBlockedSystemCommand(wParam)) return 0;
        break;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
