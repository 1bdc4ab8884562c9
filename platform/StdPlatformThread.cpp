// Threads for platforms that have them, from the standard library.
#include "platform/PlatformThread.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

// The mutex sits behind a pointer so the header never includes the standard threading headers.
// std::mutex is not recursive, so the same thread must not lock it twice.
struct PlatformLock::State {
    std::mutex mutex;
};

PlatformLock::PlatformLock() : state(std::make_unique<State>()) {}
PlatformLock::~PlatformLock() = default;

void PlatformLock::Lock()
{
    state->mutex.lock();
}

void PlatformLock::Unlock()
{
    state->mutex.unlock();
}

struct PlatformThread::State {
    std::thread thread;
};

PlatformThread::PlatformThread() : state(std::make_unique<State>()) {}

PlatformThread::~PlatformThread()
{
    // A std::thread that is still joinable when destroyed calls std::terminate. Joining first
    // avoids that.
    if (Running()) Join();
}

bool PlatformThread::Start(void (*body)(void* context), void* context)
{
    // One object holds at most one thread. A system_error from thread creation becomes false.
    if (Running()) return false;
    try {
        state->thread = std::thread(body, context);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool PlatformThread::Running() const
{
    // joinable stays true after the body returns until Join is called, so Running means started
    // and not yet joined.
    return state->thread.joinable();
}

void PlatformThread::Join()
{
    state->thread.join();
}

void SleepMilliseconds(int32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
