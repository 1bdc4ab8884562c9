// The fatal report's box on Windows.  Window thread only.
#include "platform/windows/WindowsMessageBox.h"

#include <windows.h>

ReportAnswer ShowWindowsReportBox(const char* boxText)
{
    switch (MessageBoxA(nullptr, boxText, nullptr, MB_SETFOREGROUND | MB_ICONERROR | MB_ABORTRETRYIGNORE)) {
    case IDIGNORE: return ReportAnswer::Ignore;
    case IDRETRY: return ReportAnswer::Retry;
    default: return ReportAnswer::Abort; // also a box that could not be shown
    }
}
