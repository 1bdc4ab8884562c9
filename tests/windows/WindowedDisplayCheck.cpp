// The display's windowed mode, which the music disk never uses: a window of
// the frame's size whose client area shows the frame converted to the
// desktop's pixels, ended by Escape.  Run by run_windowed_wine.sh in Xvfb;
// any report ends it with status 1 (no box can be answered there).
#include "graphics/Display.h"

#include <windows.h>

#include <cstring>

int main()
{
    Display display;
    display.FullScreen = 0;
    display.CreateMainWindow();
    display.InitSurfaces();
    // Colour 1, pure red, everywhere.
    std::memset(display.Frame.Pixels, 1, static_cast<size_t>(display.Frame.Pitch) * display.Frame.Height);
    display.PaletteEntries[1][0] = 255;
    MSG message;
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        display.Present();
        Sleep(10);
    }
    return 0;
}
