// The display on Windows: the window, its two window procedures, and
// DirectDraw through IDirectDraw2, full screen at 320 x 240 x 8 with a flip
// chain and a palette, or windowed through a clipper and an off-screen
// surface.  Every failed call is reported ("Directx", one line per site).
// Window thread only: the procedures run inside the main loop's dispatch.
#include "graphics/Display.h"

#include "data/FailureReport.h"
#include "graphics/BlockMemory.h"

#include <windows.h>

#include <ddraw.h>

#include <cstring>

namespace {

constexpr const char* kModule = "Directx";
constexpr const char* kClassName = "OrvakWindowClass";

// The display whose window this process shows; the window procedures
// forward to it.
Display* WindowOwner = nullptr;

// Messages that arrive before CreateMainWindow sets WindowOwner get the default handling.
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
    // The client rectangle starts at 0,0. Shifting it by the screen position of the client origin
    // gives the target that a Blt to the primary surface needs, because the primary covers the
    // whole screen.
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&client, origin.x, origin.y);
    return client;
}

} // namespace

Display::Display()
{
    // The program draws into a 320 x 240 frame at 8 bits, one palette index per pixel; CopyFrame
    // copies only its overlap with Width x Height.
    Frame.Create(320, 240, 8, 0);
}

Display::~Display()
{
    // Release tests and clears each pointer, so it is harmless after the WM_DESTROY call to it, or
    // for a display that was never set up.
    Release();
}

void Display::CreateMainWindow()
{
    // This is set before CreateWindowExA, which already sends messages such as WM_GETMINMAXINFO
    // and WM_CREATE to the window procedure while it builds the window.
    WindowOwner = this;

    IDirectDraw* first = nullptr;
    // On failure first is nulled, so neither QueryInterface nor Release is called on it.
    if (DirectDrawCreate(nullptr, &first, nullptr) != DD_OK) {
        first = nullptr;
        ReportFailure("Error: DirectDrawCreate()", kModule, 41);
    }
    if (first) {
        // QueryInterface takes its own reference for IDirectDraw2, so the first interface is
        // released either way; only DirectDraw is kept, and Release frees it last.
        if (first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&DirectDraw)) != S_OK) {
            DirectDraw = nullptr;
            ReportFailure("Error: DirectDraw->QueryInterface()", kModule, 42);
        }
        first->Release();
    }

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    // FullScreen is read once, here: the procedure, background brush, styles and position below
    // all follow it for the life of the window.
    windowClass.lpfnWndProc = FullScreen ? FullScreenWindowProc : WindowedWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // A window gets no brush: WindowedMessage answers WM_ERASEBKGND by stretching the last image
    // over the client area instead.
    windowClass.hbrBackground = FullScreen ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : nullptr;
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass)) ReportFailure("RegisterClass()", kModule, 58);

    // One pixel short of the display on each axis, as the window has always been.
    RECT rect = {0, 0, static_cast<LONG>(Width) - 1, Height - 1};
    // With Width 320 and Height 240 the rectangle runs from 0,0 to 319,239, a 319 x 239 client
    // area. When windowed, AdjustWindowRect grows it by the frame and caption, which leaves left
    // and top negative.
    if (!FullScreen) AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    WindowRect = {rect.left, rect.top, rect.right, rect.bottom};
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int x = 0;
    int y = 0;
    if (!FullScreen) {
        // The window is centred on the primary screen at (screen width - window width) / 2; the
        // position is negative when the window is wider than the screen.
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    // Full screen is a topmost, frameless popup at 0,0; windowed is an overlapping window with
    // caption and borders.
    Window = CreateWindowExA(FullScreen ? WS_EX_TOPMOST : 0, kClassName, "Zonatrak #4",
                             FullScreen ? WS_POPUP : WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr, nullptr, instance,
                             nullptr);
    // A failed creation leaves Window null; if the report is ignored, InitSurfaces then returns at
    // once.
    if (!Window) ReportFailure("Error: CreateWindowEx()", kModule, 77);
}

void Display::InitSurfaces()
{
    // After an ignored failure to create either, there is nothing to set up.
    if (!Window || !DirectDraw) return;
    if (FullScreen) {
        ShowWindow(Window, SW_SHOWNORMAL);
        UpdateWindow(Window);
        SetCursor(nullptr);
    }
    // SetDisplayMode and page flipping need the exclusive full-screen level; a window shares the
    // desktop at the normal level.
    if (DirectDraw->SetCooperativeLevel(Window, FullScreen ? DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN : DDSCL_NORMAL) != DD_OK)
        ReportFailure("Error: DirectDraw->SetCooperativeLevel()", kModule, 92);
    // The display becomes Width x Height at 8 bits per pixel, the frame's own format, so full
    // screen copies the indices without conversion.
    if (FullScreen && DirectDraw->SetDisplayMode(Width, static_cast<DWORD>(Height), 8, 0, 0) != DD_OK)
        ReportFailure("Error: DirectDraw->SetDisplayMode()", kModule, 94);

    DDSURFACEDESC primary = {};
    primary.dwSize = sizeof primary;
    if (FullScreen) {
        // A complex flipping primary with one back buffer gives two pages: the one shown and the
        // one drawn.
        primary.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        primary.dwBackBufferCount = 1;
    } else {
        primary.dwFlags = DDSD_CAPS;
        primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    }
    if (DirectDraw->CreateSurface(&primary, &PrimarySurface, nullptr) != DD_OK) {
        PrimarySurface = nullptr;
        ReportFailure("Error: DirectDraw->CreateSurface(Primary)", kModule, 101);
        return; // everything below hangs on the primary surface
    }

    if (!FullScreen) {
        DDSURFACEDESC offscreen = {};
        offscreen.dwSize = sizeof offscreen;
        offscreen.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        offscreen.dwWidth = Width;
        offscreen.dwHeight = static_cast<DWORD>(Height);
        offscreen.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN; // no pixel format: the desktop's
        if (DirectDraw->CreateSurface(&offscreen, &OffscreenSurface, nullptr) != DD_OK) {
            OffscreenSurface = nullptr;
            ReportFailure("Error: DirectDraw->CreateSurface(Offscreen)", kModule, 110);
        }
        if (OffscreenSurface) {
            DDSURFACEDESC locked;
            LockSurface(locked);
            if (locked.lpSurface) {
                // This is the image's bytes per row at the desktop's depth, for example 1280 for
                // 320 pixels at 32 bits. Rows step by lPitch, which may be wider, so any padding
                // is left as it was.
                const size_t rowBytes = static_cast<size_t>(Width) * locked.ddpfPixelFormat.dwRGBBitCount / 8;
                for (int32_t row = 0; row < Height; ++row)
                    ZeroBytes(static_cast<uint8_t*>(locked.lpSurface) + static_cast<size_t>(row) * locked.lPitch, rowBytes);
            }
            UnlockSurface();
        }
        // A clipper bound to the window keeps Blts to the primary surface, which is the whole
        // screen, inside the window's visible parts.
        if (DirectDraw->CreateClipper(0, &Clipper, nullptr) != DD_OK) {
            Clipper = nullptr;
            ReportFailure("Error: DirectDraw->CreateClipper()", kModule, 119);
        }
        if (Clipper) {
            if (PrimarySurface->SetClipper(Clipper) != DD_OK)
                ReportFailure("Error: DirectDrawSurface->SetClipper()", kModule, 120);
            if (Clipper->SetHWnd(0, Window) != DD_OK) ReportFailure("Error: DirectDrawClipper->SetHWnd()", kModule, 121);
        }
        ShowWindow(Window, SW_SHOWNORMAL);
        UpdateWindow(Window);
        SetFocus(Window);
        return;
    }

    DDSCAPS backCaps = {};
    backCaps.dwCaps = DDSCAPS_BACKBUFFER;
    // Without a back buffer, LockSurface locks nothing and the black-page loop below does not run.
    if (PrimarySurface->GetAttachedSurface(&backCaps, &BackBuffer) != DD_OK) {
        BackBuffer = nullptr;
        ReportFailure("PrimarySurface->GetBackBuffer()", kModule, 131);
    }
    std::memset(PaletteEntries, 0, sizeof PaletteEntries);
    if (DirectDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, reinterpret_cast<PALETTEENTRY*>(PaletteEntries),
                                  &Palette, nullptr) != DD_OK) {
        Palette = nullptr;
        ReportFailure("Error: DirectDraw->CreatePalette()", kModule, 133);
    }
    if (Palette && PrimarySurface->SetPalette(Palette) != DD_OK)
        ReportFailure("Error: PrimarySurface->SetPalette()", kModule, 134);

    // Both pages of the flip chain start black.
    for (int page = 0; page < 2 && BackBuffer; ++page) {
        // Each pass clears the page being drawn and flips it to the front, so after two passes
        // both pages are zeroed; at 8 bits a row is Width bytes.
        DDSURFACEDESC locked;
        LockSurface(locked);
        if (locked.lpSurface) {
            for (int32_t row = 0; row < Height; ++row)
                ZeroBytes(static_cast<uint8_t*>(locked.lpSurface) + static_cast<size_t>(row) * locked.lPitch, Width);
        }
        UnlockSurface();
        FlipPages();
    }
}

void Display::ApplyPalette()
{
    if (!FullScreen || !Palette) return; // a window converts through PaletteEntries on each Present
    // All 256 entries are set from index 0, and each row of PaletteEntries is read as one
    // PALETTEENTRY: red, green, blue, flags.
    if (Palette->SetEntries(0, 0, 256, reinterpret_cast<PALETTEENTRY*>(PaletteEntries)) != DD_OK)
        ReportFailure("Error: Palette->SetEntries()", kModule, 214);
}

void Display::LockSurface(DDSURFACEDESC& description)
{
    // The description is zeroed and sized first, so every early return leaves lpSurface null;
    // callers test it before writing.
    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    if (!FullScreen) {
        if (!OffscreenSurface) return;
        if (OffscreenSurface->Lock(nullptr, &description, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK) {
            std::memset(&description, 0, sizeof description); // nothing may be copied into it
            ReportFailure("Error: LockSurface(Offscreen)", kModule, 221);
        }
        return;
    }
    if (!BackBuffer) return;
    // A lost flip chain is restored through its primary, and the palette is then set on the
    // primary again.
    if (BackBuffer->IsLost() == DDERR_SURFACELOST) {
        // Not reported: the next frame tries again.
        if (PrimarySurface->Restore() != DD_OK) return;
        PrimarySurface->SetPalette(Palette);
    }
    if (BackBuffer->Lock(nullptr, &description, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) != DD_OK) {
        std::memset(&description, 0, sizeof description);
        ReportFailure("Error: LockSurface(BackBuffer)", kModule, 227);
    }
}

void Display::UnlockSurface()
{
    IDirectDrawSurface* surface = FullScreen ? BackBuffer : OffscreenSurface;
    if (surface) surface->Unlock(nullptr);
}

void Display::FlipPages()
{
    if (!PrimarySurface) return;
    // DDFLIP_WAIT waits until the flip can be made. A lost chain is restored and the flip tried
    // again; a failed restore drops the flip, and any other error ends the loop unreported.
    while (PrimarySurface->Flip(nullptr, DDFLIP_WAIT) == DDERR_SURFACELOST) {
        if (PrimarySurface->Restore() != DD_OK) return;
        PrimarySurface->SetPalette(Palette);
    }
}

void Display::CopyFrame(const DDSURFACEDESC& description, uint32_t bitsPerPixel)
{
    if (!description.lpSurface) return;
    // Locals, so the stores into the surface cannot be taken to change them.
    const int32_t width = static_cast<int32_t>(Width) < Frame.Width ? static_cast<int32_t>(Width) : Frame.Width;
    const int32_t height = Height < Frame.Height ? Height : Frame.Height;
    auto* surface = static_cast<uint8_t*>(description.lpSurface);
    const LONG pitch = description.lPitch;
    if (bitsPerPixel == 8) {
        for (int32_t y = 0; y < height; ++y) {
            // At 8 bits the palette indices go straight across, width bytes per row, with each
            // side stepping by its own pitch.
            CopyBytes(Frame.Pixels + static_cast<size_t>(y) * Frame.Pitch, surface + static_cast<ptrdiff_t>(y) * pitch,
                      static_cast<size_t>(width));
        }
    } else if (bitsPerPixel == 32) {
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            // Each entry becomes a 0x00RRGGBB word, so red 0x10, green 0x20, blue 0x30 gives
            // 0x00102030; each pixel is then a single table lookup.
            colours[i] = static_cast<uint32_t>(PaletteEntries[i][0]) << 16 |
                         static_cast<uint32_t>(PaletteEntries[i][1]) << 8 | PaletteEntries[i][2];
        }
        auto* words = reinterpret_cast<uint32_t*>(surface);
        // lPitch is in bytes, so a row holds pitch / 4 words: 320 for a pitch of 1280.
        const ptrdiff_t wordsPerRow = pitch / 4;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* source = Frame.Pixels + static_cast<size_t>(y) * Frame.Pitch;
            uint32_t* target = words + y * wordsPerRow;
            for (int32_t x = 0; x < width; ++x) target[x] = colours[source[x]];
        }
    }
    // Any other depth (a 16- or 24-bit desktop) is left unwritten.
}

void Display::Present()
{
    if (FullScreen) {
        // Full screen draws nothing while Active, set by WM_ACTIVATEAPP, is zero. Otherwise it
        // fills the back buffer at its own depth, 8 bits after SetDisplayMode, and flips.
        if (!PrimarySurface || !Active) return;
        DDSURFACEDESC locked;
        LockSurface(locked);
        CopyFrame(locked, locked.ddpfPixelFormat.dwRGBBitCount);
        UnlockSurface();
        FlipPages();
        return;
    }
    if (!PrimarySurface || !OffscreenSurface) return;
    // Right and bottom are exclusive, so the source is 319 x 239 and the last column and row of
    // the surface are never shown.
    RECT source = {0, 0, static_cast<LONG>(Width) - 1, Height - 1};
    if (IsIconic(Window)) return;
    DDSURFACEDESC locked;
    LockSurface(locked);
    // The offscreen surface has the desktop's depth, so here the indices are converted through
    // PaletteEntries.
    CopyFrame(locked, locked.ddpfPixelFormat.dwRGBBitCount);
    UnlockSurface();
    RECT target = ClientRectOnScreen(Window);
    if (IsIconic(Window)) return;
    // Waiting for vertical blank to begin lets the stretch land between two refreshes of the
    // display.
    DirectDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    // Stretches the 319 x 239 source to whatever size the client area has.
    if (PrimarySurface->Blt(&target, OffscreenSurface, &source, 0, nullptr) != DD_OK)
        ReportFailure("Error: DirectDraw->Blt()", kModule, 269);
}

void Display::Release()
{
    // Parts are released from the ones made last back to DirectDraw, which made all of them; the
    // clipper is detached from the primary before it goes.
    if (!FullScreen) {
        if (OffscreenSurface) {
            OffscreenSurface->Release();
            OffscreenSurface = nullptr;
        }
        if (Clipper) {
            if (PrimarySurface) PrimarySurface->SetClipper(nullptr);
            Clipper->Release();
            Clipper = nullptr;
        }
    }
    if (PrimarySurface) {
        PrimarySurface->Release();
        PrimarySurface = nullptr;
    }
    BackBuffer = nullptr; // went with the flip chain
    if (Palette) {
        Palette->Release();
        Palette = nullptr;
    }
    if (DirectDraw) {
        DirectDraw->Release();
        DirectDraw = nullptr;
    }
}

intptr_t Display::FullScreenMessage(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_DESTROY:
        // The surfaces go with the window, and PostQuitMessage makes the next GetMessage of the
        // main loop return 0.
        Release();
        PostQuitMessage(0);
        break;
    case WM_ACTIVATEAPP:
        // wParam is nonzero when the program is activated and zero when another program takes
        // over; Present draws only while it is set.
        Active = static_cast<uint32_t>(wParam);
        if (wParam) Present(); // the current frame shows again at once
        break;
    case WM_SETCURSOR:
        SetCursor(nullptr); // the mouse pointer stays hidden
        return 1;
    case WM_KEYDOWN:
        // Escape posts WM_CLOSE, which DefWindowProcA answers by destroying the window; that leads
        // to the WM_DESTROY case above.
        if (wParam == VK_ESCAPE) PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    case WM_KEYUP:
        if (keyReleased) keyReleased(static_cast<int32_t>(wParam));
        break;
    case WM_SYSCOMMAND:
        // Returning 0 swallows the command; every other system command reaches DefWindowProcA.
        if (IsBlockedSystemCommand(wParam)) return 0;
        break;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

intptr_t Display::WindowedMessage(HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_DESTROY:
        Release();
        PostQuitMessage(0);
        break;
    case WM_ACTIVATE: Active = wParam ? 1 : 0; break;
    case WM_ERASEBKGND:
        // This repaints from the offscreen surface without the vertical-blank wait. Returning 0
        // skips DefWindowProcA, and with no class brush nothing else paints the background.
        if (!IsIconic(window) && PrimarySurface && OffscreenSurface) {
            RECT source = {0, 0, static_cast<LONG>(Width) - 1, Height - 1};
            RECT target = ClientRectOnScreen(window);
            PrimarySurface->Blt(&target, OffscreenSurface, &source, 0, nullptr);
        }
        return 0;
    case WM_GETMINMAXINFO: {
        // The smallest outer size the window can be dragged to is that of a 319 x 239 client area,
        // so it can grow but never shrink below the image.
        RECT rect = {0, 0, static_cast<LONG>(Width) - 1, Height - 1};
        AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = rect.right - rect.left;
        info->ptMinTrackSize.y = rect.bottom - rect.top;
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    case WM_SYSCOMMAND:
        if (IsBlockedSystemCommand(wParam)) return 0;
        break;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
