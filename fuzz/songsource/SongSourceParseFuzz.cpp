// Any text as song source: the parser stays in bounds, and whatever compiles
// decodes again and survives the round trip through the source.
#include "fuzz/songsource/SongRoundTripCheck.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SongFile song;
    SourceError error;
    if (!ParseSongSource(std::string_view(reinterpret_cast<const char*>(data), size), song, error)) return 0;
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!EncodeSong(song, bytes, problem)) return 0;
    CheckRoundTrip(bytes);
    return 0;
}
