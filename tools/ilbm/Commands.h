// The subcommands of ilbm.  Each takes the arguments after its name and
// returns the process status: 0 done, 1 failed, 2 bad arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

int RunToPng(int argc, char** argv);
int RunInfo(int argc, char** argv);

// Prints "ilbm: MESSAGE" and the hint to --help on standard error; returns 2.
int UsageError(const std::string& message);

// Reads a whole IFF file; when it cannot be read or does not start with a
// FORM, prints a message naming it and returns false.
bool ReadIffFile(const std::string& path, std::vector<uint8_t>& bytes);

// Prints the reader's failure message on standard error as "ilbm: ...".
void PrintFailure(const std::string& message);
