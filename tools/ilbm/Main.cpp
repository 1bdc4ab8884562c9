// ilbm: the picture tool.  Each subcommand lives in its own file.
#include "tools/CommandTable.h"
#include "tools/ilbm/Commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

const ToolCommand kCommands[] = {
    {"topng", "topng IN.iff OUT.png          the picture as an indexed PNG with its own palette", &RunToPng},
    {"info", "info IN.iff                   the picture's header, chunks and palette", &RunInfo},
};

} // namespace

int UsageError(const std::string& message)
{
    return ToolUsageError("ilbm", message);
}

bool ReadIffFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        std::fprintf(stderr, "ilbm: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // The reader itself takes anything shaped like chunks; the tool is
    // stricter, as a file without a FORM is most likely not a picture at all.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "FORM", 4) != 0) {
        std::fprintf(stderr, "ilbm: %s is not an IFF file (it does not start with FORM)\n", path.c_str());
        return false;
    }
    return true;
}

void PrintFailure(const std::string& message)
{
    const std::string prefix = "Error: ";
    const bool prefixed = message.compare(0, prefix.size(), prefix) == 0;
    std::fprintf(stderr, "ilbm: %s\n", message.c_str() + (prefixed ? prefix.size() : 0));
}

int main(int argc, char** argv)
{
    return RunToolCommand("ilbm", kCommands, std::size(kCommands), argc, argv);
}
