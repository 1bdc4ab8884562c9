// zelk compile alone: the fuzz build has no zelk (no sound device, no
// terminal), yet the targets that read songs start from the nine songs.
#include "tools/zelk/Commands.h"

int main(int argc, char** argv)
{
    return zelk_tool::RunCompile(argc - 1, argv + 1);
}
