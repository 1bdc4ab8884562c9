// Runs a command-line tool through the shell and keeps its exit status and
// standard error, for tests of the tools as a user sees them.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct ToolResult {
    int status = -1;
    std::string output; // standard output and standard error together
};

inline ToolResult RunTool(const std::string& commandLine)
{
    ToolResult result;
    std::FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}
