// Stopping in the debugger on Windows, for the Retry answer of the fatal
// report.  Window thread only.
#include "platform/Debugger.h"

#include <windows.h>

void BreakIntoDebuggerIfAttached()
{
    if (IsDebuggerPresent()) DebugBreak();
}
