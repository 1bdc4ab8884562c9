// Any text as song source: the parser stays in bounds, whatever compiles
// decodes again and survives the round trip through the source, and every
// warning it gives points into the text, in order.
#include "fuzz/songsource/SongRoundTripCheck.h"

#include <algorithm>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SongFile song;
    SourceError error;
    std::vector<SourceError> warnings;
    if (!ParseSongSource(text, song, error, &warnings)) return 0;
    const long lines = 1 + std::count_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; });
    for (size_t i = 0; i < warnings.size(); ++i) {
        const SourceError& w = warnings[i];
        if (w.line < 1 || w.line > lines || w.column < 1 || static_cast<size_t>(w.column) > size) std::abort();
        if (i > 0 &&
            (w.line < warnings[i - 1].line || (w.line == warnings[i - 1].line && w.column < warnings[i - 1].column))) {
            std::abort();
        }
    }
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!EncodeSong(song, bytes, problem)) return 0;
    CheckRoundTrip(bytes);
    return 0;
}
