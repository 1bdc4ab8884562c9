// zelk: the song tool.  Each subcommand lives in its own file.
#include "tools/zelk/Commands.h"

#include <cstdio>
#include <cstring>

namespace {

struct Command {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"bank", "bank -o FILE                 write the waveform bank's 410,760 samples as raw signed bytes", &RunBank},
    {"render", "render SONG -o OUT.wav [--seconds S] [--subsong K] [--interpolate]\n"
               "                               render a song to a 16-bit mono 44,100 Hz WAV file", &RunRender},
    {"info", "info SONG [--json]           header, names, counts, subsongs and pass lengths of a song", &RunInfo},
    {"play", "play SONG [--subsong K]      play a song through the sound device until Ctrl-C", &RunPlay},
    {"compile", "compile SOURCE -o SONG       compile a song source into a song file", &RunCompile},
    {"decompile", "decompile SONG [-o SOURCE]   write a song file as song source (standard output by default)", &RunDecompile},
};

void PrintUsage()
{
    std::puts("usage: zelk COMMAND [ARGS]\n\ncommands:");
    for (const Command& command : kCommands) std::printf("  %s\n", command.usage);
    std::puts("\noptions:\n  -h, --help                   show this text");
}

} // namespace

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "zelk: %s\n(zelk --help shows the usage)\n", message.c_str());
    return 2;
}

int main(int argc, char** argv)
{
    if (argc < 2) return UsageError("missing command");
    const char* name = argv[1];
    if (std::strcmp(name, "-h") == 0 || std::strcmp(name, "--help") == 0 || std::strcmp(name, "help") == 0) {
        PrintUsage();
        return 0;
    }
    for (const Command& command : kCommands) {
        if (std::strcmp(name, command.name) == 0) return command.run(argc - 2, argv + 2);
    }
    return UsageError(std::string("unknown command '") + name + "'");
}
