// The threads the wave-out output needs: its playback thread, the lock that
// keeps song switches apart from its refills, and its sleep.  Platforms with
// threads run system threads; a host without them (a browser page) starts
// none, and there the lock has nothing to keep apart.
#pragma once

#include <cstdint>
#include <memory>

class PlatformLock {
public:
    PlatformLock();
    ~PlatformLock();
    PlatformLock(const PlatformLock&) = delete;
    PlatformLock& operator=(const PlatformLock&) = delete;

    void Lock();
    void Unlock();

private:
    struct State;
    std::unique_ptr<State> state;
};

// Holds a lock for its scope.
class PlatformLockHold {
public:
    explicit PlatformLockHold(PlatformLock& lock) : held(lock) { held.Lock(); }
    ~PlatformLockHold() { held.Unlock(); }
    PlatformLockHold(const PlatformLockHold&) = delete;
    PlatformLockHold& operator=(const PlatformLockHold&) = delete;

private:
    PlatformLock& held;
};

class PlatformThread {
public:
    PlatformThread();
    ~PlatformThread();
    PlatformThread(const PlatformThread&) = delete;
    PlatformThread& operator=(const PlatformThread&) = delete;

    // Runs body(context) on a new thread; false when no thread can be started.
    bool Start(void (*body)(void* context), void* context);
    // True from a successful Start until Join.
    bool Running() const;
    // Waits for the thread's end.
    void Join();

private:
    struct State;
    std::unique_ptr<State> state;
};

// Sleeps the calling thread.
void SleepMilliseconds(int32_t milliseconds);
