// The fatal report's box on Windows.  Window thread only.
#pragma once

#include "platform/ReportPrompt.h"

// A modal box without owner and with the system's default caption: error
// icon, Abort, Retry and Ignore, brought to the foreground.
ReportAnswer ShowWindowsReportBox(const char* boxText);
