// The fatal-error report.
#include "data/FailureReport.h"

#include "platform/Debugger.h"

#include <cstdio>
#include <cstdlib>

namespace {

ReportPrompt CurrentPrompt = nullptr;

} // namespace

ReportPrompt SetReportPrompt(ReportPrompt prompt)
{
    ReportPrompt previous = CurrentPrompt;
    CurrentPrompt = prompt;
    return previous;
}

void ReportFailure(const char* message, const char* module, int32_t line)
{
    char boxText[1024]; // longer text is cut
    std::snprintf(
        boxText, sizeof boxText,
        "Debug Assertion Failed!\n\nExpression: %s\nFile: %s\nLine: %d\n\n(Press retry to debug the application)",
        message, module, static_cast<int>(line));

    // The log line is written before the box, whatever the answer will be.
    if (std::FILE* log = std::fopen("debug.log", "at")) {
        std::fprintf(log, "ASSERT: %s %s %d\n", message, module, static_cast<int>(line));
        std::fclose(log);
    }

    ReportAnswer answer = CurrentPrompt ? CurrentPrompt(boxText) : PrintReportToStandardError(boxText);
    if (answer == ReportAnswer::Ignore) return;
    if (answer == ReportAnswer::Retry) BreakIntoDebuggerIfAttached();
    std::exit(1);
}
