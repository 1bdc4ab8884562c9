// Stopping in the browser's debugger, for the Retry answer of the fatal
// report.  Main thread of the page.
#include "platform/Debugger.h"
#include "platform/web/WebPage.h"

void BreakIntoDebuggerIfAttached()
{
    PageBreakIntoDebugger();
}
