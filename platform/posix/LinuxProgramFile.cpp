// The program's own file on Linux: the executable the process runs, which
// /proc/self/exe names even when it has been moved or replaced since.  Other
// systems have no such name, and their programs carry no items of their own.
#include "platform/ProgramFile.h"

#include <climits>
#include <cstdio>

namespace {

constexpr const char* kOwnExecutable = "/proc/self/exe";

} // namespace

bool ProgramFileSize(uint64_t& size)
{
    std::FILE* file = std::fopen(kOwnExecutable, "rb");
    if (!file) return false;
    const bool measured = std::fseek(file, 0, SEEK_END) == 0;
    const long end = measured ? std::ftell(file) : -1;
    std::fclose(file);
    if (end < 0) return false;
    size = static_cast<uint64_t>(end);
    return true;
}

bool ReadProgramFile(uint64_t offset, void* buffer, size_t size)
{
    std::FILE* file = std::fopen(kOwnExecutable, "rb");
    if (!file) return false;
    const bool read = offset <= static_cast<uint64_t>(LONG_MAX) &&
                      std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
                      (size == 0 || std::fread(buffer, size, 1, file) == 1);
    std::fclose(file);
    return read;
}
