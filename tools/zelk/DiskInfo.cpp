// zelk info of a made disk: its name, the items it carries, and its songs
// with their keys, titles, credits, own names and the length of a pass.
#include "data/DiskTrailer.h"
#include "data/ScreenTexts.h"
#include "disk/DiskMaker.h"
#include "disk/DiskTexts.h"
#include "song/TextEscape.h"
#include "tools/zelk/Commands.h"
#include "tools/zelk/SongInput.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zelk_tool {

namespace {

// A song of the disk: carried, or ours built in.
struct DiskSong {
    std::string key;  // "intro", "F1" .. "F8"
    std::string item; // "0.ZLK" .. "8.ZLK"
    std::optional<MenuEntry> entry;
    bool carried = false;
    std::string name;        // the song's own, when carried and playable
    double passSeconds = -1; // one pass of subsong 0, when it ends within the budget
};

constexpr int64_t kMeasureTicks = 600000; // as zelk info measures all the subsongs of one song

// The first item with exactly that name, or null when the disk does not carry it.
const DiskItemView* FindItem(const std::vector<DiskItemView>& items, const std::string& name)
{
    for (const DiskItemView& item : items) {
        if (item.name == name) return &item;
    }
    return nullptr;
}

// Builds one DiskSong per menu entry plus the intro at k = 0; k runs up to menu.size() inclusive,
// so eight menu entries give intro and F1..F8 with items 0.ZLK..8.ZLK.
std::vector<DiskSong> SongsOf(const std::vector<DiskItemView>& items, const ScreenTexts& texts)
{
    const std::vector<MenuEntry> menu = MenuEntriesOf(texts);
    std::vector<DiskSong> songs;
    for (int k = 0; k <= static_cast<int>(menu.size()); ++k) {
        DiskSong song;
        song.key = k == 0 ? "intro" : "F" + std::to_string(k);
        song.item = std::to_string(k) + ".ZLK";
        // The intro has no menu entry; F(k) takes menu entry k - 1.
        if (k > 0) song.entry = menu[static_cast<size_t>(k - 1)];
        const DiskItemView* item = FindItem(items, song.item);
        song.carried = item != nullptr;
        if (item) {
            // Opened without a refusal buffer: a song the player refuses keeps an empty name and
            // passSeconds -1.
            zelk_song* handle = zelk_open(item->data, item->size, nullptr, 0);
            if (handle) {
                song.name = zelk_song_name(handle);
                zelk_length pass{};
                // Only subsong 0 is measured, within kMeasureTicks; the length is kept only when
                // the measure returns 1 and exactly one pass ended, otherwise passSeconds stays -1
                // for a song that does not end within the budget.
                if (zelk_measure_within(handle, 0, 1, kMeasureTicks, &pass) == 1 && pass.loops == 1)
                    song.passSeconds = pass.seconds;
                zelk_close(handle);
            }
        }
        songs.push_back(song);
    }
    return songs;
}

// Each song gets one of four endings; a carried song with an empty name and no measured pass is
// reported as refused, which also covers a playable song whose name is empty and that does not
// end.
void PrintText(const std::string& path, size_t size, const std::string& name, const std::vector<DiskItemView>& items,
               size_t trailerSize, const std::vector<DiskSong>& songs)
{
    std::printf("file:    %s (%zu bytes)\n", path.c_str(), size);
    std::printf("disk:    %s\n", EscapeText(name, TextEscape::Quoted).c_str());
    std::printf("items:   %zu, %zu bytes:", items.size(), trailerSize);
    for (const DiskItemView& item : items) std::printf(" %s (%u)", item.name.c_str(), item.size);
    std::printf("\nsongs:\n");
    for (const DiskSong& song : songs) {
        // Fixed-width columns; the intro has no entry and so no title or credit columns.
        std::printf("  %-6s", song.key.c_str());
        if (song.entry) {
            std::printf("%-17s %-23s", song.entry->title.c_str(), song.entry->credit.c_str());
        }
        if (!song.carried) {
            std::printf(" ours, built in\n");
        } else if (song.name.empty() && song.passSeconds < 0) {
            std::printf(" %s: not a song the player takes\n", song.item.c_str());
        } else if (song.passSeconds >= 0) {
            std::printf(" %s %s, one pass %.2f s\n", song.item.c_str(),
                        EscapeText(song.name, TextEscape::Quoted).c_str(), song.passSeconds);
        } else {
            std::printf(" %s %s, does not end\n", song.item.c_str(), EscapeText(song.name, TextEscape::Quoted).c_str());
        }
    }
}

// The same facts as JSON, without the trailer size; name appears for every carried song, even when
// empty, and passSeconds only when a pass was measured.
void PrintJson(const std::string& path, size_t size, const std::string& name, const std::vector<DiskItemView>& items,
               const std::vector<DiskSong>& songs)
{
    std::printf("{\n  \"file\": %s,\n  \"size\": %zu,\n  \"disk\": %s,\n  \"items\": [",
                EscapeText(path, TextEscape::Json).c_str(), size, EscapeText(name, TextEscape::Json).c_str());
    for (size_t i = 0; i < items.size(); ++i) {
        std::printf("%s{\"name\": \"%s\", \"size\": %u}", i > 0 ? ", " : "", items[i].name.c_str(), items[i].size);
    }
    std::printf("],\n  \"songs\": [\n");
    for (size_t i = 0; i < songs.size(); ++i) {
        const DiskSong& song = songs[i];
        std::printf("    {\"key\": \"%s\", \"item\": \"%s\", \"carried\": %s", song.key.c_str(), song.item.c_str(),
                    song.carried ? "true" : "false");
        if (song.entry) {
            std::printf(", \"title\": %s, \"credit\": %s", EscapeText(song.entry->title, TextEscape::Json).c_str(),
                        EscapeText(song.entry->credit, TextEscape::Json).c_str());
        }
        if (song.carried) std::printf(", \"name\": %s", EscapeText(song.name, TextEscape::Json).c_str());
        if (song.passSeconds >= 0) std::printf(", \"passSeconds\": %.3f", song.passSeconds);
        // A comma after every song but the last keeps the array valid JSON.
        std::printf("}%s\n", i + 1 < songs.size() ? "," : "");
    }
    std::printf("  ]\n}\n");
}

} // namespace

// Takes the trailer out of the made disk and reads its items; either failure is one message with
// the path and exit status 1.
int PrintDiskInfo(const std::string& path, const std::vector<uint8_t>& file, bool json)
{
    std::vector<uint8_t> trailer;
    std::string error;
    std::vector<DiskItemView> items;
    if (!ItemsOfMadeDisk(file, trailer, error) || !ReadDiskTrailer(trailer.data(), trailer.size(), items, error)) {
        std::fprintf(stderr, "zelk: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    ScreenTexts texts;
    // The screen texts item is required: the disk's name and the song menu come from it, so a disk
    // without it, or with texts ParseScreenTexts rejects (a non-empty error), is a failure.
    const DiskItemView* textsItem = FindItem(items, kScreenTextsItem);
    if (textsItem)
        error = ParseScreenTexts(std::string(reinterpret_cast<const char*>(textsItem->data), textsItem->size), texts);
    if (!textsItem || !error.empty()) {
        std::fprintf(stderr, "zelk: %s: its texts cannot be read%s%s\n", path.c_str(), error.empty() ? "" : ": ",
                     error.c_str());
        return 1;
    }
    const std::vector<DiskSong> songs = SongsOf(items, texts);
    // The disk's name printed is the title in its screen texts.
    if (json) PrintJson(path, file.size(), texts.title, items, songs);
    else PrintText(path, file.size(), texts.title, items, trailer.size(), songs);
    return 0;
}

} // namespace zelk_tool
