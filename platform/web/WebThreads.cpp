// Threads in a browser page: there are none.  The music disk's sound device
// plays the songs in the page's audio worklet, so the wave-out output never
// asks for its playback thread here, and with one thread the lock has
// nothing to keep apart.
#include "platform/PlatformThread.h"
#include "platform/ThreadPriority.h"

struct PlatformLock::State {};
PlatformLock::PlatformLock() = default;
PlatformLock::~PlatformLock() = default;
void PlatformLock::Lock() {}
void PlatformLock::Unlock() {}

struct PlatformThread::State {};
PlatformThread::PlatformThread() = default;
PlatformThread::~PlatformThread() = default;

bool PlatformThread::Start(void (*)(void*), void*)
{
    return false;
}

bool PlatformThread::Running() const
{
    return false;
}

void PlatformThread::Join() {}

// Nothing in a page may block the page; nothing here waits on another thread.
void SleepMilliseconds(int32_t) {}

bool RaiseCurrentThreadPriority()
{
    return false;
}
