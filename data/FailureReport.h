// The fatal-error report: one log line in "debug.log", then a box asking
// Abort, Retry or Ignore.  Window thread only.
#pragma once

#include "platform/ReportPrompt.h"

#include <cstdint>

// Installs a prompt (null restores the default) and returns the previous one.
// The application installs the platform's message box; tests install their
// own answer.  Without one, the text goes to standard error and the answer is
// Abort.
ReportPrompt SetReportPrompt(ReportPrompt prompt);

// Returns only when the answer is Ignore; Abort and Retry end the process
// with status 1 through the normal exit, so global destructors run.
void ReportFailure(const char* message, const char* module, int32_t line);
