// The fatal report's box in the page.  Main thread of the page.
#pragma once

#include "platform/ReportPrompt.h"

// Shows the text in the page with Abort, Retry and Ignore and returns the
// answer; the program stands still until the user answers.
ReportAnswer ShowWebReportBox(const char* boxText);
