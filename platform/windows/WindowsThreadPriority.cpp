// Thread priority on Windows, for the audio playback thread, which calls it
// for itself.
#include "platform/ThreadPriority.h"

#include <windows.h>

bool RaiseCurrentThreadPriority()
{
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL) != 0;
}
