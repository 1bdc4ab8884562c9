// zelk compile: a song source into a song file.
#include "tools/AtomicFile.h"
#include "tools/zelk/Commands.h"
#include "tools/zelk/SongFile.h"

#include <cstdio>
#include <cstring>

int RunCompile(int argc, char** argv)
{
    std::string source;
    std::string out;
    for (int i = 0; i < argc; ++i) {
        if ((std::strcmp(argv[i], "-o") == 0 || std::strcmp(argv[i], "--output") == 0) && i + 1 < argc) {
            out = argv[++i];
        } else if (argv[i][0] == '-' || !source.empty()) {
            return UsageError(std::string("compile: unexpected argument '") + argv[i] + "'");
        } else {
            source = argv[i];
        }
    }
    if (source.empty()) return UsageError("compile: missing SOURCE");
    if (out.empty()) return UsageError("compile: missing -o SONG");

    std::vector<uint8_t> text;
    if (!ReadSongFile(source, text)) return 1;
    std::vector<uint8_t> bytes;
    std::string error;
    std::vector<std::string> warnings;
    const bool compiled = CompileSongSource(source, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), bytes, error, warnings);
    for (const std::string& warning : warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    if (!compiled) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The source language allows songs the player refuses (nothing to play,
    // a name table beyond the file); they are written, with the reason.
    char refusal[256];
    zelk_song* const song = zelk_open(bytes.data(), bytes.size(), refusal, sizeof refusal);
    if (song) {
        zelk_close(song);
    } else {
        std::fprintf(stderr, "%s: warning: the player refuses this song: %s\n", source.c_str(), refusal);
    }
    return WriteFileAtomically(out, bytes.data(), bytes.size()) ? 0 : 1;
}
