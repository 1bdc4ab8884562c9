// Thread priority for the audio playback thread.
#pragma once

// Asks for a priority above normal for the calling thread; returns false when
// the system refuses (the thread then goes on at its normal priority).
bool RaiseCurrentThreadPriority();
