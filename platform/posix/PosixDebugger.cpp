// Debugger detection on Linux: a tracer shows in /proc/self/status.
#include "platform/Debugger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Raises SIGTRAP only when the status file shows a nonzero tracer; if the file cannot be opened or
// has no TracerPid line, nothing happens.
void BreakIntoDebuggerIfAttached()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            // The value starts after the ten characters of "TracerPid:"; atoi skips the blanks
            // before the number.
            traced = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(status);
    if (traced) std::raise(SIGTRAP);
}
