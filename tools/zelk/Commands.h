// The subcommands of zelk, in the library zt_zelk_commands (play and video:
// in the executable, play with its terminal view).  Each takes the arguments after its
// name and returns the process status: 0 done, 1 failed, 2 bad arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelk_tool {

int RunBank(int argc, char** argv);
int RunCompile(int argc, char** argv);
int RunDecompile(int argc, char** argv);
int RunRender(int argc, char** argv);
int RunInfo(int argc, char** argv);
int RunPlay(int argc, char** argv);
int RunVideo(int argc, char** argv); // in the executable: runs zelk-video
int RunDisk(int argc, char** argv);

// zelk info of a made disk (any of its three files, read whole).
int PrintDiskInfo(const std::string& path, const std::vector<uint8_t>& file, bool json);

} // namespace zelk_tool
