// zelk decompile: a song file into song source, which compiles back to the
// same bytes.
#include "song/SongBytes.h"
#include "song/SongDecompiler.h"
#include "tools/AtomicFile.h"
#include "tools/CommandLine.h"
#include "tools/zelk/Commands.h"
#include "tools/zelk/SongInput.h"

#include <cstdio>

namespace zelk_tool {

namespace {

// Unlike compile, -o is not required here, so Value("-o") can be empty, which selects standard
// output below.
const CommandSyntax kSyntax{
    .tool = "zelk",
    .command = "decompile",
    .usage = "usage: zelk decompile SONG [-o SOURCE]\n"
             "  Writes a song file as song source, which compiles back to the same\n"
             "  bytes: to SOURCE, or to standard output without -o or with -o -.",
    .options = {{.name = "--output", .shortName = "-o", .value = "SOURCE"}},
    .arguments = {"SONG"},
    .required = 1,
};

} // namespace

int RunDecompile(int argc, char** argv)
{
    CommandLine line;
    if (const std::optional<int> status = ParseCommandLine(kSyntax, argc, argv, line)) return *status;
    const std::string& songPath = line.Argument(0);
    // Empty when -o was not given.
    const std::string& out = line.Value("-o");

    std::vector<uint8_t> bytes;
    // A file that cannot be read ends the run with status 1, with no message added here.
    if (!ReadSongFile(songPath, bytes)) return 1;
    SongFile song;
    std::string problem;
    // DecodeSong fills problem with the reason, which goes into the message; an undecodable file
    // is a failure (1), not a usage error.
    if (!DecodeSong(bytes.data(), bytes.size(), song, problem)) {
        std::fprintf(stderr, "%s: not a song file: %s\n", songPath.c_str(), problem.c_str());
        return 1;
    }
    const std::string text = DecompileSong(song);
    // Writing to standard output fails with 1 when fwrite takes fewer bytes than the text holds.
    if (out.empty()) return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
    return WriteFileAtomically(out, text.data(), text.size()) ? 0 : 1;
}

} // namespace zelk_tool
