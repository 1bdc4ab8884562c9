// Atomic output files for the command-line tools.
#include "tools/AtomicFile.h"
#include "tools/TemporaryFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size)
{
    const std::string temporary = CreateTemporaryBeside(path);
    std::FILE* file = temporary.empty() ? nullptr : std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        if (!temporary.empty()) std::remove(temporary.c_str());
        ForgetTemporary(temporary);
        return false;
    }
    const bool written = size == 0 || std::fwrite(bytes, size, 1, file) == 1;
    const bool closed = std::fclose(file) == 0;
    const bool renamed = written && closed && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!renamed) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
    }
    ForgetTemporary(temporary);
    return renamed;
}
