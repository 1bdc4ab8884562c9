// Subcommand dispatch shared by the tools.
#include "tools/CommandTable.h"

#include <cstdio>
#include <cstring>

int ToolUsageError(const char* tool, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n(%s --help shows the usage)\n", tool, message.c_str(), tool);
    return 2;
}

namespace {

int Dispatch(const char* tool, const ToolCommand* commands, size_t count, int argc, char** argv)
{
    if (argc < 2) return ToolUsageError(tool, "missing command");
    const char* name = argv[1];
    if (std::strcmp(name, "-h") == 0 || std::strcmp(name, "--help") == 0 || std::strcmp(name, "help") == 0) {
        std::printf("usage: %s COMMAND [ARGS]\n\ncommands:\n", tool);
        for (size_t i = 0; i < count; ++i) std::printf("  %s\n", commands[i].usage);
        std::puts("\noptions:\n  -h, --help                   show this text");
        return 0;
    }
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(name, commands[i].name) != 0) continue;
        return commands[i].run(argc - 2, argv + 2);
    }
    return ToolUsageError(tool, std::string("unknown command '") + name + "'");
}

} // namespace

int RunToolCommand(const char* tool, const ToolCommand* commands, size_t count, int argc, char** argv)
{
    const int status = Dispatch(tool, commands, count, argc, argv);
    // What went to standard output is only written once flushed: a full disk
    // or a closed pipe shows here, and makes the run fail.  A command that
    // failed has said why already.
    if (status == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", tool, std::strerror(errno));
        return 1;
    }
    return status;
}
