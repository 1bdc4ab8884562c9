// The round trip both fuzz targets hold song bytes to: decompile, compile,
// and the same bytes come out.
#pragma once

#include "song/SongBytes.h"
#include "song/SongDecompiler.h"
#include "song/SongSource.h"

#include <cstdlib>

// Aborts unless bytes (which decode) come back unchanged through the source.
inline void CheckRoundTrip(const std::vector<uint8_t>& bytes)
{
    SongFile decoded;
    std::string error;
    if (!DecodeSong(bytes.data(), bytes.size(), decoded, error)) std::abort();
    SongFile compiled;
    SourceError sourceError;
    if (!ParseSongSource(DecompileSong(decoded), compiled, sourceError)) std::abort();
    std::vector<uint8_t> again;
    if (!EncodeSong(compiled, again, error) || again != bytes) std::abort();
}
