// The display's windowed mode, which the music disk never uses: a window of
// the frame's size whose client area shows the frame converted to the
// desktop's pixels, ended by Escape.  Run by run_windowed_wine.sh in Xvfb;
// any report ends it with status 1 (no box can be answered there).
#include "graphics/Display.h"
#include "platform/windows/DirectDrawVideoDevice.h"

#include <windows.h>

#include <cstring>

int main()
{
    DirectDrawVideoDevice device;
    Display display;
    display.FullScreen = 0;
    display.UseDevice(&device);
    display.CreateMainWindow();
    display.InitSurfaces();
    // Colour 1, pure red, everywhere.
    std::memset(display.Frame.Pixels, 1, static_cast<size_t>(display.Frame.Pitch) * display.Frame.Height);
    display.PaletteEntries[1][0] = 255;
    for (;;) {
        VideoEvent event;
        if (display.PollEvent(event)) {
            if (!display.HandleEvent(event)) break;
            continue;
        }
        if (!display.Window) break;
        display.Present();
        Sleep(10);
    }
    return 0;
}
