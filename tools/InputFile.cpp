/*
 * Reads a whole file through a POSIX descriptor wrapped in a stdio stream. The file's type is
 * checked with fstat before any read, and reading stops once more than maxSize bytes have arrived.
 * Every failure closes what was opened and sets error to the path and a reason.
 */
#include "tools/InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadInputFile(const std::string& path, size_t maxSize, std::vector<uint8_t>& bytes, std::string& error,
                   bool regularOnly)
{
    bytes.clear();
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and the type check below then
    // refuses it.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
    if (descriptor < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // A directory opens for reading on some systems and fails only at the
    // first read; say so plainly instead of "read error".
    struct stat status {};
    const bool known = fstat(descriptor, &status) == 0;
    if (known && S_ISDIR(status.st_mode)) {
        close(descriptor);
        error = path + ": " + std::strerror(EISDIR);
        return false;
    }
    if (regularOnly && (!known || !S_ISREG(status.st_mode))) {
        close(descriptor);
        error = path + ": not a regular file";
        return false;
    }
    // Once fdopen succeeds, fclose owns and closes the descriptor.
    std::FILE* file = fdopen(descriptor, "rb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        close(descriptor);
        return false;
    }
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        // The limit is checked after each 64 KiB chunk, so at most one chunk past maxSize is held.
        // The message rounds down: 16u << 20 prints "16 MiB".
        if (bytes.size() > maxSize) {
            std::fclose(file);
            error = path + ": larger than " + std::to_string(maxSize >> 20) + " MiB";
            return false;
        }
    }
    // errno is captured before fclose can change it.
    const int readError = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (readError != 0) {
        error = path + ": " + std::strerror(readError);
        return false;
    }
    return true;
}
