// A video frame as an 8-bit RGB PNG, for zelk video's pictures.
#pragma once

#include "video/VideoFrame.h"

#include <cstdint>
#include <string>
#include <vector>

// On failure returns false with the reason in error.
bool EncodeFramePng(const VideoFrame& frame, std::vector<uint8_t>& png, std::string& error);
