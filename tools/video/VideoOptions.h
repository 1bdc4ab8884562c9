// The command line of zelk video, read into what the run needs.
#pragma once

#include "tools/video/VideoEncoder.h"
#include "tools/zelk/RenderSetup.h"
#include "video/ScopeView.h"

#include <cstdint>
#include <optional>
#include <string>

enum class VideoView { Scopes, Pattern, Disk };

struct VideoOptions {
    std::string songPath, outPath;
    std::string diskPath; // --disk: a made disk's description or one of its files
    VideoView view = VideoView::Scopes;
    bool picture = false; // OUT.png: the one frame at `at`
    double at = 0;
    EncoderSettings encoder; // the container, the sound's codec, the size and rate of frames
    RenderSetup render;      // the sound as zelk render makes it
    double seconds = 0;      // 0: whole passes
    double fade = 0;
    std::string title; // empty: the song's name
    ScopeStyle scopes;
    bool stereo = false;
};

// Reads the command line (the arguments after "video"); returns the exit
// status when the run is not to go on (2 after a usage error, 0 after --help).
std::optional<int> ReadVideoOptions(int argc, char** argv, VideoOptions& options);

// Prints "zelk: video: MESSAGE" and the hint to --help; returns 2.
int RefuseVideo(const std::string& message);
