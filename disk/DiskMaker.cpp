// A made disk's items from its description, and its three outputs.
#include "disk/DiskMaker.h"

#include "data/DiskTrailer.h"
#include "data/ProgramImage.h"
#include "data/ScreenTexts.h"
#include "disk/DiskTexts.h"
#include "replayer/SongPlayer.h"
#include "song/SongSource.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr size_t kLongestName = 40;
constexpr uint32_t kScreenWidth = 320;
// Intro pictures are made 320 × 200 and the logo 320 × 167.
constexpr uint32_t kIntroHeight = 200;
constexpr uint32_t kLogoHeight = 167;
constexpr const char* kPictureItems[2] = {"PIC1.IFF", "PIC2.IFF"};
constexpr const char* kLogoItem = "ORVAK.IFF";

// The web runtime's places for the disk's name and items.
constexpr std::string_view kTitleOpen = "<title>";
constexpr std::string_view kTitleClose = "</title>";
constexpr std::string_view kItemsOpen = "<script id=\"disk-items\" type=\"text/plain\">";
constexpr std::string_view kItemsClose = "</script>";

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each 3 bytes become 4 characters, and a short last group is padded with '='. For example, bytes
// 0x4D 0x61 give n = 0x4D6100 and "TWE=". Reserving (2 + 2) / 3 * 4 = 4 characters fits that
// exactly.
std::string Base64(const std::vector<uint8_t>& bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = static_cast<uint32_t>(bytes[i]) << 16 |
                           (i + 1 < bytes.size() ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        text += kBase64[n >> 18 & 63];
        text += kBase64[n >> 12 & 63];
        text += i + 1 < bytes.size() ? kBase64[n >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? kBase64[n & 63] : '=';
    }
    return text;
}

// Gathers 6 bits a character and writes 3 bytes for each 4 characters. No whitespace is accepted,
// and the '\0' test stops strchr from matching the alphabet's terminator.
bool FromBase64(std::string_view text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    uint32_t bits = 0;
    int count = 0;
    size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        const char* at = c != '\0' ? std::strchr(kBase64, c) : nullptr;
        // A character after any '=' fails, so padding is allowed only at the end.
        if (!at || padding > 0) return false;
        bits = bits << 6 | static_cast<uint32_t>(at - kBase64);
        if (++count == 4) {
            bytes.insert(bytes.end(), {static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                                       static_cast<uint8_t>(bits)});
            count = 0;
        }
    }
    // One leftover character cannot hold a byte, and with leftovers the padding must complete the
    // group of 4.
    if (count == 1 || padding > 2 || (count > 0 && count + padding != 4)) return false;
    // Two leftovers hold 12 bits, whose top 8 are one byte. Three hold 18 bits, giving bits >> 10,
    // then bits >> 2 cut to 8 bits by the cast.
    if (count >= 2) bytes.push_back(static_cast<uint8_t>(bits >> (count == 2 ? 4 : 10)));
    if (count == 3) bytes.push_back(static_cast<uint8_t>(bits >> 2));
    return true;
}

// The name goes into element text, so escaping &, < and > keeps it from closing the title tag.
std::string HtmlText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Where the items stand in a web runtime or disk: the offset of their text
// and its length; false when the page has not exactly one such place.
bool ItemsPlace(std::string_view page, size_t& at, size_t& length)
{
    const size_t open = page.find(kItemsOpen);
    // A second opening marker anywhere, searched from just after the first, makes the page
    // ambiguous and it is refused.
    if (open == std::string_view::npos || page.find(kItemsOpen, open + 1) != std::string_view::npos) return false;
    at = open + kItemsOpen.size();
    const size_t close = page.find(kItemsClose, at);
    if (close == std::string_view::npos) return false;
    // Length 0 is an empty place, which is a runtime, and WebDisk requires it.
    length = close - at;
    return true;
}

bool IsPage(const std::vector<uint8_t>& file)
{
    size_t at = 0, length = 0;
    return ItemsPlace(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), at, length);
}

// The file's tail after the program as built.
bool ExecutableTail(const std::vector<uint8_t>& file, uint64_t& imageSize, std::string& error)
{
    const ReadFileBytes read = [&file](uint64_t offset, void* buffer, size_t size) {
        // Tests offset first and then size against what remains, so offset + size is never
        // computed and cannot overflow.
        if (offset > file.size() || size > file.size() - offset) return false;
        if (size > 0) std::memcpy(buffer, file.data() + offset, size);
        return true;
    };
    return ProgramImageSize(read, file.size(), imageSize, error);
}

std::string Joined(const std::string& descriptionPath, const std::string& file)
{
    const size_t slash = descriptionPath.rfind('/');
    if (file.empty() || file[0] == '/' || slash == std::string::npos) return file;
    return descriptionPath.substr(0, slash + 1) + file;
}

// '|' is refused because the name becomes the texts item's title, and ParseScreenTexts refuses a
// '|' inside a text line.
bool PrintableName(const std::string& name)
{
    for (char c : name) {
        if (c < ' ' || c > '~' || c == '|') return false;
    }
    return true;
}

// One disk being made: what the description names, checked and converted.
class Maker {
public:
    Maker(const std::string& path, const StockDisk& stock, const DiskSources& sources,
          std::vector<DiskProblem>& problems)
        : path_(path), stock_(stock), sources_(sources), problems_(problems)
    {
    }

    bool Make(const DiskDescription& description, MadeDisk& disk)
    {
        const size_t before = problems_.size();
        std::string error;
        if (!ScreenPaletteOf(stock_.logo, palette_, error)) Problem(0, "our disk's logo cannot be read: " + error);
        ScreenTexts texts;
        // The stock texts are the base. The description replaces only the parts it names.
        error = ParseScreenTexts(stock_.texts, texts);
        if (!error.empty()) Problem(0, "our disk's texts cannot be read: " + error);
        // Without a name, ParseDiskDescription has already reported it, and disk.name stays empty.
        if (description.name) Name(*description.name, disk);

        std::vector<DiskItem> items;
        if (description.intro) {
            std::string ignored;
            // The intro's own name shows nowhere, so it is dropped.
            Song(*description.intro, "0.ZLK", items, ignored);
        }
        // Without menu songs the stock menu and now-playing lines stay. With any song, all eight
        // items 1.ZLK to 8.ZLK are written: three songs fill 1 to 3, and 4 to 8 are empty.
        if (!description.songs.empty()) {
            std::vector<MenuEntry> menu;
            for (size_t k = 0; k < kMostMenuSongs; ++k) {
                const std::string item = std::to_string(k + 1) + ".ZLK";
                // A key without a song plays nothing: an empty item is a song the loader refuses.
                if (k >= description.songs.size()) {
                    items.push_back(DiskItem{item, {}});
                    continue;
                }
                menu.push_back(Entry(description.songs[k], item, items));
            }
            // Only the laid-out menu and now-playing lines are taken.
            const ScreenTexts laidOut = LayOutScreenTexts(menu, "", "");
            texts.menuLines = laidOut.menuLines;
            texts.nowPlayingLines = laidOut.nowPlayingLines;
        }
        for (int k = 0; k < 2; ++k) {
            // One intro picture alone stands for both: they show on alternate frames.
            const std::optional<DescribedText>& picture =
                description.pictures[k] ? description.pictures[k] : description.pictures[1 - k];
            if (picture) Picture(*picture, kIntroHeight, kPictureItems[k], items);
        }
        if (description.logo) Picture(*description.logo, kLogoHeight, kLogoItem, items);
        if (description.scroller) {
            const std::string text = ShownText(description.scroller->text);
            const std::string problem = ScrollerProblem(text);
            if (!problem.empty()) Problem(description.scroller->line, problem);
            // The 15 leading spaces make the scroller the same shape as the stock one and fit
            // ParseScreenTexts' limit of 15 + 4096.
            texts.scrollText = std::string(kScrollLeadingSpaces, ' ') + text;
        }
        // With no name the title is empty, so WriteScreenTexts leaves [Title] out.
        texts.title = disk.name;
        const std::string textsItem = WriteScreenTexts(texts);
        items.push_back(DiskItem{kScreenTextsItem, std::vector<uint8_t>(textsItem.begin(), textsItem.end())});

        // No trailer is written once any problem was found, even one from the stock disk.
        if (problems_.size() != before) return false;
        if (!WriteDiskTrailer(items, disk.trailer, error)) {
            Problem(0, error);
            return false;
        }
        return true;
    }

private:
    void Problem(int line, const std::string& message) { problems_.push_back(DiskProblem{path_, line, message}); }

    void Name(const DescribedText& name, MadeDisk& disk)
    {
        // Only the first failing check is reported, and the name is stored either way.
        if (name.text.empty() || name.text.size() > kLongestName) {
            Problem(name.line, "the disk's name has " + std::to_string(name.text.size()) + " characters; it takes 1.." +
                                   std::to_string(kLongestName));
        } else if (!PrintableName(name.text)) {
            Problem(name.line, "the disk's name takes printable ASCII characters other than '|'");
        } else if (DiskFileName(name.text).empty()) {
            Problem(name.line, "the disk's name \"" + name.text + "\" names no files: give it letters or digits");
        }
        disk.name = name.text;
        disk.fileName = DiskFileName(name.text);
    }

    // Reads, compiles when it is a source and loads a song as the player
    // would; false with a problem when any of that fails.
    bool Song(const DescribedSong& song, const std::string& item, std::vector<DiskItem>& items, std::string& name)
    {
        const std::string path = Joined(path_, song.file.text);
        std::vector<uint8_t> bytes;
        std::string error;
        if (!sources_.readFile(path, bytes, error)) {
            Problem(song.file.line, error);
            return false;
        }
        // The test is case-sensitive, and the path must be longer than the extension, so a file
        // named ".zsrc" alone is not compiled.
        const std::string extension = ".zsrc";
        if (path.size() > extension.size() &&
            path.compare(path.size() - extension.size(), extension.size(), extension) == 0) {
            std::vector<uint8_t> compiled;
            std::vector<std::string> warnings;
            if (!CompileSongSource(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                   compiled, error, warnings)) {
                // A compile error names its own file and line, so FormatDiskProblem prints the
                // message alone.
                problems_.push_back(DiskProblem{"", 0, error}); // the source's own file and line
                return false;
            }
            bytes = std::move(compiled);
        }
        const auto player = std::make_unique<SongPlayer>();
        // The size check comes before the cast, so a file over INT32_MAX bytes is refused instead
        // of being cut short.
        if (bytes.size() > INT32_MAX || !player->LoadSong(bytes.data(), static_cast<int32_t>(bytes.size()))) {
            Problem(song.file.line, path + ": the player refuses it: " +
                                        (bytes.size() > INT32_MAX ? std::string("too long") : player->LoadFailure()));
            return false;
        }
        name = player->song.name;
        items.push_back(DiskItem{item, std::move(bytes)});
        return true;
    }

    // The title comes from the title line, or else from the song's own name when it loaded. A song
    // that failed to load keeps an empty title, its problem already recorded. The credit is
    // checked together with the title.
    MenuEntry Entry(const DescribedSong& song, const std::string& item, std::vector<DiskItem>& items)
    {
        std::string songName;
        const bool loaded = Song(song, item, items, songName);
        MenuEntry entry;
        if (song.title) {
            entry.title = ShownText(song.title->text);
            const std::string problem = TitleProblem(entry.title);
            if (!problem.empty()) Problem(song.title->line, problem);
        } else if (loaded) {
            entry.title = ShownText(songName);
            const std::string problem = TitleProblem(entry.title);
            if (!problem.empty())
                Problem(song.file.line, "without a title line the song's own name is its title, and " + problem);
        }
        if (song.credit) {
            entry.credit = ShownText(song.credit->text);
            const std::string problem = CreditProblem(entry.title, entry.credit);
            if (!problem.empty()) Problem(song.credit->line, problem);
        }
        return entry;
    }

    void Picture(const DescribedText& picture, uint32_t height, const char* item, std::vector<DiskItem>& items)
    {
        const std::string path = Joined(path_, picture.text);
        std::vector<uint8_t> bytes;
        std::string error;
        if (!sources_.readFile(path, bytes, error)) return Problem(picture.line, error);
        RgbaImage image;
        // The 8-byte PNG signature selects PNG. decodePng may be empty, and then PNG pictures are
        // refused with a pointer to the command that reads them.
        if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1A\n", 8) == 0) {
            if (!sources_.decodePng)
                return Problem(picture.line,
                               path + ": PNG pictures are read by zelk disk build; give an IFF ILBM here");
            if (!sources_.decodePng(bytes, image, error)) return Problem(picture.line, path + ": " + error);
        } else {
            IndexedImage indexed;
            if (!DecodeIlbm(bytes, indexed, error))
                return Problem(picture.line, path + " is neither a PNG nor an IFF ILBM picture: " + error);
            image = ColoursOf(indexed);
        }
        std::vector<uint8_t> iff;
        // Converts to the screen's size with the stock logo's palette.
        if (!PictureItem(image, kScreenWidth, height, palette_, iff, error))
            return Problem(picture.line, path + " " + error);
        items.push_back(DiskItem{item, std::move(iff)});
    }

    const std::string& path_;
    const StockDisk& stock_;
    const DiskSources& sources_;
    std::vector<DiskProblem>& problems_;
    std::vector<uint8_t> palette_;
};

} // namespace

// Lower-cased letters and digits, with each run of other characters between them becoming one '-'
// and none at either end. For example, "Zonatrak #4" gives "zonatrak-4".
std::string DiskFileName(const std::string& name)
{
    std::string file;
    bool gap = false;
    for (char c : name) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            if (gap && !file.empty()) file += '-';
            file += lower;
            gap = false;
        } else {
            gap = true;
        }
    }
    return file;
}

bool MakeDisk(const DiskDescription& description, const std::string& descriptionPath, const StockDisk& stock,
              const DiskSources& sources, MadeDisk& disk, std::vector<DiskProblem>& problems)
{
    disk = MadeDisk();
    Maker maker(descriptionPath, stock, sources, problems);
    return maker.Make(description, disk);
}

bool ExecutableDisk(const std::vector<uint8_t>& runtime, const std::vector<uint8_t>& trailer,
                    std::vector<uint8_t>& disk, std::string& error)
{
    uint64_t imageSize = 0;
    // Size 0 means the runtime is neither ELF nor PE.
    if (!ExecutableTail(runtime, imageSize, error)) return false;
    if (imageSize == 0) {
        error = "is no executable";
        return false;
    }
    // A program part shorter than the file means bytes already follow it.
    if (imageSize != runtime.size()) {
        error = "already carries a disk's items: it is a made disk, not a runtime";
        return false;
    }
    disk.reserve(runtime.size() + trailer.size());
    disk.assign(runtime.begin(), runtime.end());
    disk.insert(disk.end(), trailer.begin(), trailer.end());
    return true;
}

bool WebDisk(const std::string& runtime, const MadeDisk& made, std::string& page, std::string& error)
{
    size_t at = 0, length = 0;
    const size_t title = runtime.find(kTitleOpen);
    const size_t titleEnd = title == std::string::npos ? title : runtime.find(kTitleClose, title);
    // The title must end before the items' place, because the page is rebuilt in that order.
    if (!ItemsPlace(runtime, at, length) || titleEnd == std::string::npos || titleEnd > at) {
        error = "is not the web runtime: it has no place for a disk's items";
        return false;
    }
    if (length != 0) {
        error = "already carries a disk's items: it is a made disk, not a runtime";
        return false;
    }
    const size_t nameAt = title + kTitleOpen.size();
    // The page is rebuilt as: the text up to the title, then the escaped name, then the text from
    // the closing title tag to the items' place, then the base64, then the rest from the closing
    // script tag on.
    page = runtime.substr(0, nameAt) + HtmlText(made.name) + runtime.substr(titleEnd, at - titleEnd) +
           Base64(made.trailer) + runtime.substr(at);
    return true;
}

bool ItemsOfMadeDisk(const std::vector<uint8_t>& file, std::vector<uint8_t>& trailer, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (IsPage(file)) {
        size_t at = 0, length = 0;
        const std::string_view page(reinterpret_cast<const char*>(file.data()), file.size());
        // IsPage has just found the place, so this call succeeds.
        ItemsPlace(page, at, length);
        if (!FromBase64(page.substr(at, length), bytes)) {
            error = "its items are damaged (they are not base64)";
            return false;
        }
    } else {
        uint64_t imageSize = 0;
        if (!ExecutableTail(file, imageSize, error)) return false;
        if (imageSize == 0) {
            error = "is neither a made disk nor a runtime";
            return false;
        }
        bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(imageSize), file.end());
    }
    if (bytes.empty()) {
        error = "is a runtime: it carries no disk's items of its own";
        return false;
    }
    std::vector<DiskItemView> items;
    // The bytes are handed out only once they read as a trailer.
    if (!ReadDiskTrailer(bytes.data(), bytes.size(), items, error)) return false;
    trailer = std::move(bytes);
    return true;
}

bool IsProgramFile(const std::vector<uint8_t>& file)
{
    uint64_t imageSize = 0;
    std::string error;
    // Besides pages and ELF or PE files, an executable whose headers point outside the file also
    // counts. Only a file that is none of these gives false.
    return IsPage(file) || !ExecutableTail(file, imageSize, error) || imageSize > 0;
}
