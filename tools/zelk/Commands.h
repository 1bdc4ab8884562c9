// The subcommands of zelk, in the library zt_zelk_commands (play and video:
// in the executable, play with its terminal view).  Each takes the arguments after its
// name and returns the process status: 0 done, 1 failed, 2 bad arguments.
#pragma once

namespace zelk_tool {

int RunBank(int argc, char** argv);
int RunCompile(int argc, char** argv);
int RunDecompile(int argc, char** argv);
int RunRender(int argc, char** argv);
int RunInfo(int argc, char** argv);
int RunPlay(int argc, char** argv);
int RunVideo(int argc, char** argv); // in the executable: runs zelk-video

} // namespace zelk_tool
