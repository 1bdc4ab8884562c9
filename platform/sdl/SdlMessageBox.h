// The fatal report's box through SDL: Abort, Retry, Ignore with an error icon.
#pragma once

#include "platform/ReportPrompt.h"

// Shows the box and returns the answer.  Without a display, or when SDL
// cannot show a box, prints the text to standard error and answers Abort.
ReportAnswer ShowSdlReportBox(const char* boxText);
