// Song files for the zelk subcommands.
#include "tools/zelk/SongFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Far above any song's structure (about half a megabyte at most).
constexpr long kMaxSongFileSize = 16L << 20;

} // namespace

bool ReadSongFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "zelk: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > static_cast<size_t>(kMaxSongFileSize)) {
            std::fclose(file);
            std::fprintf(stderr, "zelk: %s: larger than 16 MiB, not a song\n", path.c_str());
            return false;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "zelk: %s: read error\n", path.c_str());
        return false;
    }
    return true;
}

ZelkSongHandle OpenSong(const std::string& path, const std::vector<uint8_t>& bytes)
{
    char error[256];
    ZelkSongHandle song(zelk_open(bytes.data(), bytes.size(), error, sizeof error), &zelk_close);
    if (!song) std::fprintf(stderr, "zelk: %s: %s\n", path.c_str(), error);
    return song;
}
