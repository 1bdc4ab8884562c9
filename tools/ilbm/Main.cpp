// ilbm: the picture tool.  Each subcommand lives in its own file.
#include "tools/CommandTable.h"
#include "tools/ilbm/Commands.h"

#include <iterator>

namespace {

using namespace ilbm_tool;

const ToolCommand kCommands[] = {
    {"topng", "topng IN.iff OUT.png          the picture as an indexed PNG with its own palette", &RunToPng},
    {"info", "info IN.iff                   the picture's header, chunks and palette", &RunInfo},
};

} // namespace

int main(int argc, char** argv)
{
    return RunToolCommand("ilbm", kCommands, std::size(kCommands), argc, argv);
}
