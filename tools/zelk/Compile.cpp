// zelk compile: a song source into a song file.
#include "tools/AtomicFile.h"
#include "tools/songsource/SongBytes.h"
#include "tools/songsource/SongSource.h"
#include "tools/zelk/Commands.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

bool ReadWholeFile(const std::string& path, std::string& contents)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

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

    std::string text;
    if (!ReadWholeFile(source, text)) {
        std::fprintf(stderr, "zelk: compile: cannot read %s\n", source.c_str());
        return 1;
    }
    SongFile song;
    SourceError error;
    std::vector<SourceError> warnings;
    if (!ParseSongSource(text, song, error, &warnings)) {
        std::fprintf(stderr, "%s\n", FormatSourceError(source, error).c_str());
        return 1;
    }
    for (SourceError& warning : warnings) {
        warning.message = "warning: " + warning.message;
        std::fprintf(stderr, "%s\n", FormatSourceError(source, warning).c_str());
    }
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!EncodeSong(song, bytes, problem)) {
        std::fprintf(stderr, "%s: %s\n", source.c_str(), problem.c_str());
        return 1;
    }
    return WriteFileAtomically(out, bytes.data(), bytes.size()) ? 0 : 1;
}
