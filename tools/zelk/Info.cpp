// zelk info: what a song file holds (header, names, counts, subsongs) and how
// long one pass of each subsong lasts, as text or JSON.
#include "replayer/SongLength.h"
#include "replayer/SongPlayer.h"
#include "replayer/WaveformBank.h"
#include "tools/zelk/Commands.h"
#include "tools/zelk/SongFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: zelk info SONG.zlk [--json]\n"
    "  Prints the song's header fields, names, counts, subsongs, tick rate and\n"
    "  the length of one pass of each subsong (until it first returns to a\n"
    "  position, at most 10 minutes).";

// Names are 8-bit texts of the song: printable ASCII as it is, quotes, backslashes
// and the rest as \xNN, so the quoted name reads back unambiguously.
std::string TextName(const std::string& name)
{
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}

// A JSON string; bytes above 0x7F are read as Latin-1.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        }
    }
    return out + "\"";
}

struct Subsong {
    int32_t start;
    PassLength pass;
};

void PrintText(const std::string& path, const std::vector<uint8_t>& bytes, const SongData& song,
               const std::vector<Subsong>& subsongs)
{
    const bool trackZeroStored = (bytes[6] & 0x80) == 0;
    std::printf("file:              %s (%zu bytes)\n", path.c_str(), bytes.size());
    std::printf("name:              \"%s\"\n", TextName(song.name).c_str());
    std::printf("version:           %d\n", song.version);
    std::printf("name table offset: %d\n", (bytes[4] << 8) | bytes[5]);
    std::printf("tick rate:         %d per second (multiplier %d)\n", 50 * song.tickRateMultiplier,
                song.tickRateMultiplier);
    std::printf("positions:         %d, restart at %d\n", song.positionCount, song.restartPosition);
    std::printf("tracks:            %d of %d steps%s\n", song.highestTrack + 1, song.trackLength,
                trackZeroStored ? "" : " (track 0 empty, not stored)");
    std::printf("instruments:       %d\n", song.instrumentCount);
    for (int32_t n = 1; n <= song.instrumentCount; ++n) {
        std::printf("  %3d \"%s\"\n", n, TextName(song.instruments[n].name).c_str());
    }
    std::printf("subsongs:          %zu\n", subsongs.size());
    for (size_t k = 0; k < subsongs.size(); ++k) {
        const double seconds = static_cast<double>(subsongs[k].pass.ticks) / (50.0 * song.tickRateMultiplier);
        std::printf("  %3zu from position %d: one pass %.2f s%s\n", k, subsongs[k].start, seconds,
                    subsongs[k].pass.looped ? "" : " (no return to a played position within 10 minutes)");
    }
}

void PrintJson(const std::string& path, const std::vector<uint8_t>& bytes, const SongData& song,
               const std::vector<Subsong>& subsongs)
{
    const bool trackZeroStored = (bytes[6] & 0x80) == 0;
    std::printf("{\n  \"file\": %s,\n  \"size\": %zu,\n", JsonString(path).c_str(), bytes.size());
    std::printf("  \"name\": %s,\n  \"version\": %d,\n  \"nameTableOffset\": %d,\n", JsonString(song.name).c_str(),
                song.version, (bytes[4] << 8) | bytes[5]);
    std::printf("  \"tickRateMultiplier\": %d,\n  \"ticksPerSecond\": %d,\n", song.tickRateMultiplier,
                50 * song.tickRateMultiplier);
    std::printf("  \"positionCount\": %d,\n  \"restartPosition\": %d,\n", song.positionCount, song.restartPosition);
    std::printf("  \"trackLength\": %d,\n  \"highestTrack\": %d,\n  \"trackZeroStored\": %s,\n", song.trackLength,
                song.highestTrack, trackZeroStored ? "true" : "false");
    std::printf("  \"instrumentCount\": %d,\n  \"instruments\": [", song.instrumentCount);
    for (int32_t n = 1; n <= song.instrumentCount; ++n) {
        std::printf("%s%s", n > 1 ? ", " : "", JsonString(song.instruments[n].name).c_str());
    }
    std::printf("],\n  \"subsongCount\": %d,\n  \"subsongs\": [\n", song.subsongCount);
    for (size_t k = 0; k < subsongs.size(); ++k) {
        const double seconds = static_cast<double>(subsongs[k].pass.ticks) / (50.0 * song.tickRateMultiplier);
        std::printf("    {\"index\": %zu, \"start\": %d, \"passSeconds\": %.3f, \"passTicks\": %lld, \"loops\": %s}%s\n",
                    k, subsongs[k].start, seconds, static_cast<long long>(subsongs[k].pass.ticks),
                    subsongs[k].pass.looped ? "true" : "false", k + 1 < subsongs.size() ? "," : "");
    }
    std::printf("  ]\n}\n");
}

} // namespace

int RunInfo(int argc, char** argv)
{
    std::string songPath;
    bool json = false;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::puts(kUsage);
            return 0;
        } else if (std::strcmp(arg, "--json") == 0) {
            json = true;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return UsageError(std::string("info: unknown option '") + arg + "'");
        } else if (songPath.empty()) {
            songPath = arg;
        } else {
            return UsageError(std::string("info: unexpected argument '") + arg + "'");
        }
    }
    if (songPath.empty()) return UsageError("info: missing SONG.zlk");

    std::vector<uint8_t> bytes;
    if (!ReadSongFile(songPath, bytes)) return 2;
    auto bank = std::make_unique<WaveformBank>();
    SongPlayer player;
    if (!LoadSongFile(songPath, bytes, *bank, player)) return 1;

    std::vector<Subsong> subsongs;
    for (int32_t k = 0; k <= player.song.subsongCount; ++k) {
        subsongs.push_back({k == 0 ? 0 : player.song.subsongStarts[k - 1], MeasureSubsong(bytes, *bank, k)});
    }
    if (json) {
        PrintJson(songPath, bytes, player.song, subsongs);
    } else {
        PrintText(songPath, bytes, player.song, subsongs);
    }
    return 0;
}
