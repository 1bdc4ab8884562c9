// The disk view: the music disk's own main screen, drawn by the disk's scene
// at its 60 frames a second, with the song being heard on the now-playing
// line, scaled by the largest whole factor that fits the video and centred
// on black.  Stands on the application's globals: one per program, on one
// thread.
#pragma once

#include "video/VideoFrame.h"

#include <cstdint>
#include <string>
#include <vector>

class DiskView {
public:
    // Loads the disk's pictures and songs (a made disk's, when its items and
    // texts are in use).  A song the disk's menu offers gets its own
    // now-playing line; any other gets one with its title.
    DiskView(int32_t width, int32_t height, const std::vector<uint8_t>& song, const std::string& title);

    // Draws the disk's frame shown at video frame `index` of fps a second.
    void Draw(const VideoFrame& frame, int64_t index, int32_t fps);

private:
    void DrawDiskFrame();

    int32_t width, height;
    int32_t factor; // each disk pixel is factor x factor video pixels
    int32_t left, top;
    int64_t drawn = 0;  // disk frames drawn so far
    char line[41] = {}; // the now-playing line, when the disk does not hold the song
};
