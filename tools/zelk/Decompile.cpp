// zelk decompile: a song file into song source, which compiles back to the
// same bytes.
#include "tools/AtomicFile.h"
#include "tools/songsource/SongBytes.h"
#include "tools/songsource/SongDecompiler.h"
#include "tools/zelk/Commands.h"
#include "tools/zelk/SongFile.h"

#include <cstdio>
#include <cstring>

int RunDecompile(int argc, char** argv)
{
    std::string songPath;
    std::string out;
    for (int i = 0; i < argc; ++i) {
        if ((std::strcmp(argv[i], "-o") == 0 || std::strcmp(argv[i], "--output") == 0) && i + 1 < argc) {
            out = argv[++i];
        } else if (argv[i][0] == '-' || !songPath.empty()) {
            return UsageError(std::string("decompile: unexpected argument '") + argv[i] + "'");
        } else {
            songPath = argv[i];
        }
    }
    if (songPath.empty()) return UsageError("decompile: missing SONG");

    std::vector<uint8_t> bytes;
    if (!ReadSongFile(songPath, bytes)) return 1;
    SongFile song;
    std::string problem;
    if (!DecodeSong(bytes.data(), bytes.size(), song, problem)) {
        std::fprintf(stderr, "%s: not a song file: %s\n", songPath.c_str(), problem.c_str());
        return 1;
    }
    const std::string text = DecompileSong(song);
    if (out.empty()) return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
    return WriteFileAtomically(out, text.data(), text.size()) ? 0 : 1;
}
