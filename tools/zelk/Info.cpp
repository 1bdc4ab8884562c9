// zelk info: what a song file holds (header, names, counts, subsongs) and how
// long one pass of each subsong lasts, as text or JSON, read through libzelk.
#include "disk/DiskMaker.h"
#include "song/TextEscape.h"
#include "tools/CommandLine.h"
#include "tools/DiskFiles.h"
#include "tools/InputFile.h"
#include "tools/zelk/Commands.h"
#include "tools/zelk/SongInput.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace zelk_tool {

namespace {

// Handed to ParseCommandLine: one required argument, the song path, and --json as a flag with no
// .value, so it takes no value.
const CommandSyntax kSyntax{
    .tool = "zelk",
    .command = "info",
    .usage = "usage: zelk info SONG.zlk [--json]\n"
             "  Prints the song's header fields, names, counts, subsongs, tick rate and\n"
             "  the length of one pass of each subsong (until it first returns to a\n"
             "  position, at most 10 minutes).  All the subsongs together are measured\n"
             "  for at most 600000 ticks; a pass that did not end within its share says so.\n"
             "  Of a made disk (any of the three files zelk disk build writes): its name,\n"
             "  the items it carries, and its songs with their keys, titles, credits, own\n"
             "  names and the length of one pass.",
    .options = {{.name = "--json"}},
    .arguments = {"SONG.zlk"},
    .required = 1,
};

// A pass is measured by playing the song, and a crafted file can make that
// take minutes (255 subsongs that never return, at the highest tick rate);
// so all subsongs share one budget of ticks, about two seconds of work.
constexpr int64_t kMeasureTicks = 600000;

// One measured subsong: the position it starts from, as zelk_subsong_start gives it, and its pass.
struct Subsong {
    int32_t start;
    zelk_pass pass; // of one pass, or the share measured when it did not end
};

// Measures one pass of each subsong within kMeasureTicks for them all.
std::vector<Subsong> MeasureSubsongs(zelk_song* song, int32_t count)
{
    // There is one slot per subsong, and zelk_measure_subsongs fills them within the shared
    // budget. Its result bounds the loop below, so only that many entries are kept, and the vector
    // may end up shorter than count.
    std::vector<zelk_pass> passes(static_cast<size_t>(count));
    const int measured = zelk_measure_subsongs(song, kMeasureTicks, passes.data(), count);
    std::vector<Subsong> subsongs;
    for (int k = 0; k < measured; ++k)
        subsongs.push_back({zelk_subsong_start(song, k), passes[static_cast<size_t>(k)]});
    return subsongs;
}

struct SongFacts {
    std::string name;
    zelk_info info;
    std::vector<std::string> instruments;
    std::vector<Subsong> subsongs;
    zelk_storage storage;
};

// Gathers everything both printers need, so the song is measured once whether text or JSON is
// printed.
SongFacts ReadFacts(zelk_song* song)
{
    SongFacts facts;
    facts.name = zelk_song_name(song);
    zelk_get_info(song, &facts.info);
    // Instruments are numbered from 1 up to instrument_count inclusive, so a song with 3 asks for
    // names 1, 2 and 3.
    for (int n = 1; n <= facts.info.instrument_count; ++n) facts.instruments.push_back(zelk_instrument_name(song, n));
    facts.subsongs = MeasureSubsongs(song, facts.info.subsong_count);
    zelk_get_storage(song, &facts.storage);
    return facts;
}

void PrintText(const std::string& path, size_t size, const SongFacts& song)
{
    const zelk_info& info = song.info;
    std::printf("file:              %s (%zu bytes)\n", path.c_str(), size);
    std::printf("name:              %s\n", EscapeText(song.name, TextEscape::Quoted).c_str());
    std::printf("version:           %d\n", info.format_version);
    std::printf("name table offset: %d\n", song.storage.name_table_offset);
    // The multiplier is an integer division by 50: 150 ticks per second prints multiplier 3, and
    // 75 prints 1.
    std::printf("tick rate:         %d per second (multiplier %d)\n", info.ticks_per_second,
                info.ticks_per_second / 50);
    std::printf("positions:         %d, restart at %d\n", info.position_count, info.restart_position);
    std::printf("tracks:            %d of %d steps%s\n", info.track_count, info.track_length,
                song.storage.track_zero_stored ? "" : " (track 0 empty, not stored)");
    std::printf("instruments:       %d\n", info.instrument_count);
    for (size_t n = 0; n < song.instruments.size(); ++n) {
        // Listed with the numbers the song uses, n + 1, so the first name prints as 1.
        std::printf("  %3zu %s\n", n + 1, EscapeText(song.instruments[n], TextEscape::Quoted).c_str());
    }
    std::printf("subsongs:          %zu\n", song.subsongs.size());
    for (size_t k = 0; k < song.subsongs.size(); ++k) {
        const Subsong& subsong = song.subsongs[k];
        // pass.ended tells a full pass from one cut off by the budget; in the second case, seconds
        // is the time measured before the cut.
        if (subsong.pass.ended) {
            std::printf("  %3zu from position %d: one pass %.2f s\n", k, subsong.start, subsong.pass.seconds);
        } else {
            std::printf("  %3zu from position %d: did not end within %.2f s\n", k, subsong.start, subsong.pass.seconds);
        }
    }
}

void PrintJson(const std::string& path, size_t size, const SongFacts& song)
{
    const zelk_info& info = song.info;
    std::printf("{\n  \"file\": %s,\n  \"size\": %zu,\n", EscapeText(path, TextEscape::Json).c_str(), size);
    std::printf("  \"name\": %s,\n  \"version\": %d,\n  \"nameTableOffset\": %d,\n",
                EscapeText(song.name, TextEscape::Json).c_str(), info.format_version, song.storage.name_table_offset);
    std::printf("  \"tickRateMultiplier\": %d,\n  \"ticksPerSecond\": %d,\n", info.ticks_per_second / 50,
                info.ticks_per_second);
    std::printf("  \"positionCount\": %d,\n  \"restartPosition\": %d,\n", info.position_count, info.restart_position);
    // highestTrack is the last track number, track_count - 1: 64 tracks give 63.
    std::printf("  \"trackLength\": %d,\n  \"highestTrack\": %d,\n  \"trackZeroStored\": %s,\n", info.track_length,
                info.track_count - 1, song.storage.track_zero_stored ? "true" : "false");
    std::printf("  \"instrumentCount\": %d,\n  \"instruments\": [", info.instrument_count);
    for (size_t n = 0; n < song.instruments.size(); ++n) {
        std::printf("%s%s", n > 0 ? ", " : "", EscapeText(song.instruments[n], TextEscape::Json).c_str());
    }
    std::printf("],\n  \"subsongCount\": %d,\n  \"subsongs\": [\n", info.subsong_count - 1);
    for (size_t k = 0; k < song.subsongs.size(); ++k) {
        const Subsong& subsong = song.subsongs[k];
        // A comma follows every entry but the last (k + 1 < size), which keeps the array valid
        // JSON.
        std::printf(
            "    {\"index\": %zu, \"start\": %d, \"passSeconds\": %.3f, \"passTicks\": %lld, \"loops\": %s}%s\n", k,
            subsong.start, subsong.pass.seconds, subsong.pass.ticks, subsong.pass.ended ? "true" : "false",
            k + 1 < song.subsongs.size() ? "," : "");
    }
    std::printf("  ]\n}\n");
}

} // namespace

// Parses the line and reads the file, then goes one of two ways. A made disk goes to
// PrintDiskInfo; anything else is opened as a song, its facts are read, and they are printed as
// text or JSON.
int RunInfo(int argc, char** argv)
{
    CommandLine line;
    // A status from ParseCommandLine means the tool should not go on (help, or a usage error), and
    // that status becomes the exit status.
    if (const std::optional<int> status = ParseCommandLine(kSyntax, argc, argv, line)) return *status;
    const std::string& songPath = line.Argument(0);

    std::vector<uint8_t> bytes;
    std::string error;
    // The read is bounded by kLargestDiskFile because at this point the file may still be either a
    // song or a disk.
    if (!ReadInputFile(songPath, kLargestDiskFile, bytes, error)) {
        std::fprintf(stderr, "zelk: %s\n", error.c_str());
        return 1;
    }
    // The disk check comes before any attempt to open the bytes as a song, and PrintDiskInfo's
    // result is the exit status.
    if (IsProgramFile(bytes)) return PrintDiskInfo(songPath, bytes, line.Has("--json"));
    ZelkSongHandle song = OpenSongBytes(songPath, bytes);
    if (!song) return 1;
    const SongFacts facts = ReadFacts(song.get());
    if (line.Has("--json")) {
        PrintJson(songPath, bytes.size(), facts);
    } else {
        PrintText(songPath, bytes.size(), facts);
    }
    return 0;
}

} // namespace zelk_tool
