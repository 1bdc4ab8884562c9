// Atomic output files for the command-line tools.
#include "tools/AtomicFile.h"
#include "tools/TemporaryFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// Writes straight into the target, or into standard output for "-", with no temporary. Messages
// name the path the caller gave.
bool WriteStraight(const std::string& path, const std::string& target, const void* bytes, size_t size)
{
    std::FILE* file = target == "-" ? stdout : std::fopen(target.c_str(), "wb");
    // A size of 0 skips fwrite, whose zero return would otherwise read as a failure.
    const bool written = file && (size == 0 || std::fwrite(bytes, size, 1, file) == 1);
    // Standard output is flushed rather than closed so that later output still works; an error
    // still held in the buffer shows here.
    const bool closed = file && (file == stdout ? std::fflush(file) : std::fclose(file)) == 0;
    if (written && closed) return true;
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

} // namespace

bool WriteFileAtomically(const std::string& outputPath, const void* bytes, size_t size, bool executable)
{
    // Devices, FIFOs and "-" cannot be renamed over, so they get a direct write.
    const std::string straight = StraightTarget(outputPath);
    if (!straight.empty()) return WriteStraight(outputPath, straight, bytes, size);
    // Symbolic links are resolved first, so the rename replaces the link's target and the link
    // stays.
    const std::string path = ReplacedFile(outputPath);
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
    struct stat status {};
    if (executable && stat(temporary.c_str(), &status) == 0) {
        // For example, mode 0644 gives (0644 & 0444) >> 2 = 0111, so the file becomes 0755.
        chmod(temporary.c_str(), status.st_mode | ((status.st_mode & 0444) >> 2)); // x wherever r
    }
    // The rename happens only when both the write and the close succeeded, so a short temporary
    // never replaces the target.
    const bool renamed = written && closed && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!renamed) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
    }
    // Runs on every path once the temporary is renamed or removed, so a later signal does not
    // unlink that name.
    ForgetTemporary(temporary);
    return renamed;
}
