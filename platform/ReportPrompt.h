// The question the fatal report asks: a box showing its text with Abort,
// Retry and Ignore.  Each platform shows it its own way.  Window thread only.
#pragma once

enum class ReportAnswer { Abort, Retry, Ignore };

// Shows the box text and returns the user's answer.
using ReportPrompt = ReportAnswer (*)(const char* boxText);

// The prompt used when no display can show a box: the text on standard
// error, answered Abort.
ReportAnswer PrintReportToStandardError(const char* boxText);
