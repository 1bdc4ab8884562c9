// Thread priority on Linux: a lower nice value for this one thread.  Ordinary
// users are usually refused, which the caller accepts.
#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

bool RaiseCurrentThreadPriority()
{
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, thread, -5) == 0;
}
