// The subcommands of ilbm, in the library zt_ilbm_commands.  Each takes the
// arguments after its name and returns the process status: 0 done, 1 failed,
// 2 bad arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ilbm_tool {

int RunToPng(int argc, char** argv);
int RunInfo(int argc, char** argv);

// Reads a whole IFF file; when it cannot be read or does not start with a
// FORM, prints a message naming it and returns false.
bool ReadIffFile(const std::string& path, std::vector<uint8_t>& bytes);

// Prints the reader's failure message on standard error as "ilbm: ...".
void PrintFailure(const std::string& message);

} // namespace ilbm_tool
