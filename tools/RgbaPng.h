// Decoding of any PNG into 8-bit red, green, blue, alpha pixels, for the
// pictures of a made disk.  Pure function; any thread.
#pragma once

#include "disk/DiskPictures.h"

#include <cstdint>
#include <string>
#include <vector>

// Decodes png into image; false with the reason (libpng's, or a picture too
// large to be one of the screen's).
bool DecodeRgbaPng(const std::vector<uint8_t>& png, RgbaImage& image, std::string& error);
