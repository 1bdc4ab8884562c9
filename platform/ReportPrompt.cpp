// The fatal report's text on standard error, where no box can be shown.
#include "platform/ReportPrompt.h"

#include <cstdio>

ReportAnswer PrintReportToStandardError(const char* boxText)
{
    std::fprintf(stderr, "%s\n", boxText);
    std::fflush(stderr);
    return ReportAnswer::Abort;
}
