// The command line of a tool with subcommands: "TOOL COMMAND [ARGS]", a
// usage listing every command, and one form for usage errors.  Each command
// reads its own arguments (tools/CommandLine.h), --help among them.
#pragma once

#include <cstddef>
#include <string>

struct ToolCommand {
    const char* name;
    const char* usage; // one or more lines, starting with the command's name
    int (*run)(int argc, char** argv);
};

// Runs the subcommand named by argv[1] with the arguments after it; prints the
// usage for -h, --help or help; returns 2 with a usage error for anything else.
int RunToolCommand(const char* tool, const ToolCommand* commands, size_t count, int argc, char** argv);

// Prints "TOOL: MESSAGE" and the hint to --help on standard error; returns 2.
int ToolUsageError(const char* tool, const std::string& message);
