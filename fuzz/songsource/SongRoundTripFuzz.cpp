// Any bytes as a song file: decoding stays in bounds, and every file that
// decodes comes back byte for byte through decompile and compile.
#include "fuzz/songsource/SongRoundTripCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SongFile song;
    std::string error;
    if (!DecodeSong(data, size, song, error)) return 0;
    CheckRoundTrip(std::vector<uint8_t>(data, data + size));
    return 0;
}
