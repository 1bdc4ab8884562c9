// The subcommands of zelk.  Each takes the arguments after its name and
// returns the process status: 0 done, 1 failed, 2 bad arguments.
#pragma once

#include <string>

int RunBank(int argc, char** argv);
int RunCompile(int argc, char** argv);
int RunDecompile(int argc, char** argv);
int RunRender(int argc, char** argv);
int RunInfo(int argc, char** argv);
int RunPlay(int argc, char** argv);

// Prints "zelk: MESSAGE" and the hint to --help on standard error; returns 2.
int UsageError(const std::string& message);
