// What the build's platform gives the music disk (and zelk play its sound
// device): its devices, its report box, and the outer loop that drives the
// program's main loop.  Each platform folder defines these once.  Window
// thread only.
#pragma once

#include "platform/ReportPrompt.h"

class SongHost;
class VideoDevice;
class WaveDevice;

struct PlatformDevices {
    VideoDevice* video;
    WaveDevice* sound;
    // Set when the sound device plays the songs itself (the same device as
    // sound): the wave-out output then hands it songs instead of buffers.
    SongHost* songHost = nullptr;
    ReportPrompt reportPrompt;
};

// The platform's devices, made on first use and never destroyed, so they
// outlive every global object that uses them.
PlatformDevices OpenPlatformDevices();

// What one pass of the main loop did.
enum class LoopPass {
    EventHandled, // an event was waiting and has been handled
    FrameShown,   // no event waited: one frame was drawn and shown
    Idle,         // nothing to draw: the loop may sleep until the next event
    Ended,        // the window has closed
};

// Runs the main loop: calls pass until it reports Ended, blocking on the
// video device while it is Idle.
void RunMainLoop(VideoDevice& video, LoopPass (*pass)());
