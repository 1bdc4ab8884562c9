// What the ilbm subcommands share.
#include "tools/ilbm/Commands.h"

#include "tools/InputFile.h"

#include <cstdio>
#include <cstring>

namespace ilbm_tool {

namespace {

// Far above any picture the disk shows or the tools are meant for.
constexpr size_t kMaxIffFileSize = 64 << 20;

} // namespace

bool ReadIffFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::string error;
    if (!ReadInputFile(path, kMaxIffFileSize, bytes, error)) {
        std::fprintf(stderr, "ilbm: cannot read %s\n", error.c_str());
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

} // namespace ilbm_tool
