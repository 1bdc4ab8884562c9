// The fatal report's box in the page.
#include "platform/web/WebReportPrompt.h"

#include "platform/web/WebPage.h"

ReportAnswer ShowWebReportBox(const char* boxText)
{
    switch (PageShowReport(boxText)) {
    case 1: return ReportAnswer::Retry;
    case 2: return ReportAnswer::Ignore;
    default: return ReportAnswer::Abort;
    }
}
