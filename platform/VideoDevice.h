// The window and the screen the display draws on: one window showing an
// image scaled to fit, and the events of that window.  Each platform has its
// own device; the display above it is the same everywhere.  Window thread only.
#pragma once

#include <cstdint>

struct VideoEvent {
    enum class Kind { Quit, KeyDown, KeyUp, FocusGained, FocusLost, Minimized, Restored, Exposed, Click, Other };
    Kind kind = Kind::Other;
    int32_t virtualKey = 0; // for KeyDown and KeyUp: Escape 27, F1..F12 112..123, A..Z and 0..9 as ASCII, else 0
    int32_t x = 0;          // for Click: the pixel of the image clicked or tapped
    int32_t y = 0;
};

// The steps a device can fail at.  The device names the step; the display
// reports it with its own message, and the device goes on after the report
// as far as it can.
enum class VideoFailure {
    DeviceCreate,    // no connection to the screen
    DeviceInterface, // the screen's interface of the needed version
    WindowClass,
    Window,
    CooperativeLevel,
    DisplayMode,    // the switch to full screen
    PrimarySurface, // what the image is shown on
    OffscreenSurface,
    Clipper,
    ClipperAttach,
    ClipperWindow,
    BackBuffer,
    Palette,
    PaletteAttach,
    PaletteEntries,
    OffscreenLock,  // windowed image memory
    BackBufferLock, // full-screen image memory
    Blit,
};

// Image memory the display writes one frame into: 8 bits per pixel are
// colour indices (the device shows them through its own palette), 32 bits
// are 0x00RRGGBB.  Any other depth, or no memory, receives nothing.
struct VideoImage {
    void* pixels = nullptr;
    int32_t pitch = 0; // bytes from one row to the next
    int32_t bitsPerPixel = 0;
};

class VideoDevice {
public:
    using FailureReporter = void (*)(VideoFailure failure);

    virtual ~VideoDevice() = default;

    // Who hears of failed steps; set before OpenWindow.
    void ReportFailuresTo(FailureReporter reporter) { reporter_ = reporter; }

    // Connects to the screen and opens the window: full screen, or a window
    // of the image size (scaled where the device can).  Returns false when
    // there is no window to go on with.
    virtual bool OpenWindow(const char* title, int32_t width, int32_t height, bool fullScreen) = 0;
    // Switches the screen mode where the device does, and makes what the
    // image is shown on, cleared to black.  Returns false when nothing can be
    // shown.
    virtual bool CreateSurfaces() = 0;

    // A device that shows 8-bit images through a palette of its own takes
    // the 256 colours here (red, green, blue, flags); others convert each
    // frame through the display's colours and ignore this.
    virtual void SetPalette(const uint8_t (*entries)[4]) { (void)entries; }

    // Locks the memory of the next image; leaves the image empty when there
    // is none to write this time.
    virtual void LockImage(VideoImage& image) = 0;
    virtual void UnlockImage() = 0;
    // Shows the image, paced to about 60 frames per second by the display's
    // refresh (or a timer where the refresh is unknown).
    virtual void ShowImage() = 0;

    // Returns false when no event waits.
    virtual bool PollEvent(VideoEvent& event) = 0;
    // Blocks until an event arrives, without using the processor.
    virtual void WaitEvent() = 0;
    // Asks for the window to close: a Quit event follows.
    virtual void RequestClose() = 0;
    virtual bool Minimized() const = 0;

    // Releases everything made for the screen; safe to call twice.
    virtual void Release() = 0;

protected:
    void Fail(VideoFailure failure) const
    {
        if (reporter_) reporter_(failure);
    }

private:
    FailureReporter reporter_ = nullptr;
};
