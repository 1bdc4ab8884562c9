// zelk compile: a song source into a song file.
#include "tools/AtomicFile.h"
#include "tools/CommandLine.h"
#include "tools/zelk/Commands.h"
#include "tools/zelk/SongInput.h"

#include <cstdio>

namespace zelk_tool {

namespace {

const CommandSyntax kSyntax{
    .tool = "zelk",
    .command = "compile",
    .usage = "usage: zelk compile SOURCE -o SONG\n"
             "  Compiles a song source (.zsrc) into a song file (.zlk).  Mistakes and\n"
             "  warnings name the line and column of the source.",
    .options = {{.name = "--output", .shortName = "-o", .value = "SONG", .required = true}},
    .arguments = {"SOURCE"},
    .required = 1,
};

} // namespace

int RunCompile(int argc, char** argv)
{
    CommandLine line;
    if (const std::optional<int> status = ParseCommandLine(kSyntax, argc, argv, line)) return *status;
    const std::string& source = line.Argument(0);
    const std::string& out = line.Value("-o");

    std::vector<uint8_t> bytes;
    if (!CompileSourceFile(source, bytes)) return 1;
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

} // namespace zelk_tool
