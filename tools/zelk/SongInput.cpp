// What the zelk subcommands read as a song: a song file, or a song source
// compiled on the way in.
#include "tools/zelk/SongInput.h"

#include "song/SongSource.h"
#include "tools/InputFile.h"

#include <cstdio>
#include <cstring>

namespace {

// Far above any song's structure (about half a megabyte at most), and far
// above any source that could compile into one.
constexpr size_t kMaxSongFileSize = 16 << 20;

} // namespace

// Every song or source read here shares one limit of 16 MiB.
bool ReadSongBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    return ReadInputFile(path, kMaxSongFileSize, bytes, error);
}

bool ReadSongFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::string error;
    if (ReadSongBytes(path, bytes, error)) return true;
    std::fprintf(stderr, "zelk: %s\n", error.c_str());
    return false;
}

// ReadSongFile already prints its own failure. Warnings are printed before the error, so they
// still appear when compiling fails.
bool CompileSourceFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> text;
    if (!ReadSongFile(path, text)) return false;
    std::string error;
    std::vector<std::string> warnings;
    const bool compiled = CompileSongSource(
        path, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), bytes, error, warnings);
    // Warnings and the error arrive already formatted by CompileSongSource, so they are printed
    // without a "zelk: " prefix.
    for (const std::string& warning : warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    if (!compiled) std::fprintf(stderr, "%s\n", error.c_str());
    return compiled;
}

// Case-sensitive, and the path must be strictly longer than ".zsrc", so a bare ".zsrc" is not a
// source.
bool IsSongSourcePath(const std::string& path)
{
    const std::string extension = ".zsrc";
    return path.size() > extension.size() &&
           path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
}

bool LoadSongOrSource(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                      std::vector<std::string>& warnings)
{
    warnings.clear();
    // Both branches call ReadInputFile with the same limit and a final true, which ReadSongBytes
    // does not pass.
    if (!IsSongSourcePath(path)) return ReadInputFile(path, kMaxSongFileSize, bytes, error, true);
    std::vector<uint8_t> text;
    if (!ReadInputFile(path, kMaxSongFileSize, text, error, true)) return false;
    return CompileSongSource(path, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), bytes,
                             error, warnings);
}

// A ".zsrc" path is compiled only when sources is Compiled. Under Refused, its text is read and
// handed to libzelk like any song file.
ZelkSongHandle ReadAndOpenSong(const std::string& path, SongSources sources, std::vector<uint8_t>& bytes)
{
    const bool takesSource = sources == SongSources::Compiled && IsSongSourcePath(path);
    if (!(takesSource ? CompileSourceFile(path, bytes) : ReadSongFile(path, bytes))) {
        // The null handle still needs zelk_close so that its type matches ZelkSongHandle.
        return ZelkSongHandle(nullptr, &zelk_close);
    }
    return OpenSongBytes(path, bytes);
}

ZelkSongHandle OpenSongBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    char error[256];
    ZelkSongHandle song(zelk_open(bytes.data(), bytes.size(), error, sizeof error), &zelk_close);
    if (!song) std::fprintf(stderr, "zelk: %s: %s\n", path.c_str(), error);
    return song;
}
