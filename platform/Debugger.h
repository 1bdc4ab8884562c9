// Stopping in a debugger, for the Retry answer of the fatal report.
#pragma once

// Stops in the debugger when one is attached; otherwise does nothing.
void BreakIntoDebuggerIfAttached();
