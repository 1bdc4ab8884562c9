// Song files and song sources for the zelk subcommands.
#include "tools/zelk/SongFile.h"

#include "tools/songsource/SongBytes.h"
#include "tools/songsource/SongSource.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Far above any song's structure (about half a megabyte at most), and far
// above any source that could compile into one.
constexpr long kMaxSongFileSize = 16L << 20;

} // namespace

// Reads the file in 64 KiB chunks and appends each one to bytes. The size limit is checked after
// each append, so a file of exactly 16 MiB is accepted. A larger file is refused as soon as a
// chunk takes the total past the limit, and bytes then keeps what was read so far.
bool ReadSongBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // errno still holds fopen's reason here, so the message reads like "PATH: No such file or
    // directory".
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // Cleared so that a reused vector ends up holding only this file's bytes.
    bytes.clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > static_cast<size_t>(kMaxSongFileSize)) {
            std::fclose(file);
            error = path + ": larger than 16 MiB, not a song";
            return false;
        }
    }
    // A zero from fread means either end of file or an error; ferror tells them apart and must be
    // asked before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = path + ": read error";
        return false;
    }
    return true;
}

// Wraps ReadSongBytes for commands that report straight to standard error, adding the "zelk: "
// prefix.
bool ReadSongFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::string error;
    if (ReadSongBytes(path, bytes, error)) return true;
    std::fprintf(stderr, "zelk: %s\n", error.c_str());
    return false;
}

// Parses the source, turns the parser's findings into formatted warnings, then encodes the song
// into bytes. warnings is cleared first, and a parse failure returns before any warning is added.
bool CompileSongSource(const std::string& path, std::string_view text, std::vector<uint8_t>& bytes,
                       std::string& error, std::vector<std::string>& warnings)
{
    warnings.clear();
    SongFile song;
    SourceError mistake;
    std::vector<SourceError> found;
    if (!ParseSongSource(text, song, mistake, &found)) {
        error = FormatSourceError(path, mistake);
        return false;
    }
    // Each finding gets a "warning: " prefix before formatting, so warnings share the layout of a
    // parse error.
    for (SourceError& warning : found) {
        warning.message = "warning: " + warning.message;
        warnings.push_back(FormatSourceError(path, warning));
    }
    std::string problem;
    // Encoding can still refuse a song that parsed, and its reason is prefixed with the path like
    // the read errors.
    if (!EncodeSong(song, bytes, problem)) {
        error = path + ": " + problem;
        return false;
    }
    return true;
}

// Case-sensitive, and the path must be longer than the extension: "a.zsrc" counts as a source, but
// ".zsrc" alone does not.
bool IsSongSourcePath(const std::string& path)
{
    const std::string extension = ".zsrc";
    return path.size() > extension.size() && path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
}

// A song file is returned as read. A source goes through the same 16 MiB read as its text and is
// then compiled. warnings is cleared on both paths.
bool LoadSongOrSource(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                      std::vector<std::string>& warnings)
{
    warnings.clear();
    if (!IsSongSourcePath(path)) return ReadSongBytes(path, bytes, error);
    std::vector<uint8_t> text;
    if (!ReadSongBytes(path, text, error)) return false;
    return CompileSongSource(path, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), bytes,
                             error, warnings);
}

// libzelk writes its reason into the 256-byte buffer. The handle carries zelk_close as its deleter
// even when it is null, so the song is closed when the handle is dropped.
ZelkSongHandle OpenSong(const std::string& path, const std::vector<uint8_t>& bytes)
{
    char error[256];
    ZelkSongHandle song(zelk_open(bytes.data(), bytes.size(), error, sizeof error), &zelk_close);
    if (!song) std::fprintf(stderr, "zelk: %s: %s\n", path.c_str(), error);
    return song;
}
