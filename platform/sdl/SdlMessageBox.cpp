// The fatal report's message box on SDL2.
#include "platform/sdl/SdlMessageBox.h"

#include <SDL.h>

#include <cstdlib>

namespace {

bool DisplayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

ReportAnswer ShowSdlReportBox(const char* boxText)
{
    // Without a display SDL may wait on a helper program that never answers:
    // do not ask it at all.
    if (!DisplayAvailable()) return PrintReportToStandardError(boxText);

    const SDL_MessageBoxButtonData buttons[] = {
        {0, static_cast<int>(ReportAnswer::Abort), "Abort"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(ReportAnswer::Retry), "Retry"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(ReportAnswer::Ignore), "Ignore"},
    };
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.window = nullptr;
    box.title = "Error";
    box.message = boxText;
    box.numbuttons = SDL_arraysize(buttons);
    box.buttons = buttons;

    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) return PrintReportToStandardError(boxText);
    return static_cast<ReportAnswer>(pressed);
}
