// Our own disk as a description and the files it names.
#include "disk/StockDisk.h"

#include "disk/DiskDescription.h"
#include "disk/DiskTexts.h"
#include "platform/DataStore.h"

namespace {

constexpr const char* kDiskName = "Zonatrak #4";

// On a miss, the item's name is appended to a comma-separated list and bytes is left as it was;
// callers use bytes only when this returns true.
bool Take(const char* name, std::vector<uint8_t>& bytes, std::string& missing)
{
    const std::optional<DataStoreItem> item = FindStoredItem(name);
    if (!item) {
        missing += (missing.empty() ? "" : ", ") + std::string(name);
        return false;
    }
    bytes.assign(item->data, item->data + item->size);
    return true;
}

} // namespace

bool LoadStockDisk(StockDisk& stock, std::string& error)
{
    std::string missing;
    std::vector<uint8_t> bytes;
    // Every item is tried even after a miss, so the error names all the missing items at once.
    for (int k = 0; k < 9; ++k) {
        const std::string name = std::to_string(k) + ".ZSRC";
        if (Take(name.c_str(), bytes, missing)) stock.songSources[k].assign(bytes.begin(), bytes.end());
    }
    if (Take("TEXTS.TXT", bytes, missing)) stock.texts.assign(bytes.begin(), bytes.end());
    // These items are read straight into the stock's own vectors.
    Take("PIC1.IFF", stock.pictures[0], missing);
    Take("PIC2.IFF", stock.pictures[1], missing);
    Take("ORVAK.IFF", stock.logo, missing);
    if (missing.empty()) return true;
    error = "this program lacks our disk's items " + missing;
    return false;
}

std::string StockSongFile(int k)
{
    // Song 0 is the intro's; the menu songs are 1 onwards.
    return "songs/" + std::to_string(k) + ".zsrc";
}

std::string StockPictureFile(int k)
{
    // Pictures are counted from 1 in file names: k = 0 gives "intro-1.png".
    return "pictures/intro-" + std::to_string(k + 1) + ".png";
}

bool StockDescription(const StockDisk& stock, std::string& description, std::string& error)
{
    ScreenTexts texts;
    // ParseScreenTexts returns its reason as text; an empty string means the texts were read.
    error = ParseScreenTexts(stock.texts, texts);
    if (!error.empty()) return false;
    std::string out = "# A Zonatrak music disk: zelk disk build turns this description into the\n"
                      "# disk for Linux, Windows and the web (zelk(1) describes every line).\n"
                      "# Files are named relative to this one.  Lower-case letters show as\n"
                      "# capitals; titles and credits take the characters of the small font,\n"
                      "# the scroller those of the large one.\n"
                      "\n"
                      "# The disk's name: the window's title, and the name of the files made.\n"
                      "disk " +
                      QuoteDescribedText(kDiskName) +
                      "\n"
                      "\n"
                      "# The song of the intro (a song file .zlk or a song source .zsrc).\n"
                      "intro " +
                      QuoteDescribedText(StockSongFile(0)) +
                      "\n"
                      "\n"
                      "# The menu songs, F1 first, at most eight.  A title (16 characters at\n"
                      "# most) is the song's own name when not given; the credit stands at the\n"
                      "# right of the now-playing line.\n";
    const std::vector<MenuEntry> menu = MenuEntriesOf(texts);
    for (size_t key = 0; key < menu.size(); ++key) {
        // Menu entry key uses song file key + 1, because file 0 is the intro's.
        out += "song " + QuoteDescribedText(StockSongFile(static_cast<int>(key) + 1)) + "    # F" +
               std::to_string(key + 1) + "\n";
        out += "  title " + QuoteDescribedText(menu[key].title) + "\n";
        // A credit line is written only when there is a credit.
        if (!menu[key].credit.empty()) out += "  credit " + QuoteDescribedText(menu[key].credit) + "\n";
    }
    out += "\n"
           "# The intro's two pictures (320 x 200, shown on alternate frames) and\n"
           "# the logo (320 x 167), PNG or IFF ILBM, in the screen's 16 colours:\n"
           "# those of the pictures here.\n";
    for (int k = 0; k < 2; ++k)
        out += "picture " + std::to_string(k + 1) + " " + QuoteDescribedText(StockPictureFile(k)) + "\n";
    out += "logo " + QuoteDescribedText(kStockLogoFile) +
           "\n"
           "\n"
           "# The scroller's text, up to 4,096 characters: the quoted lines are\n"
           "# joined as they stand.\n"
           "scroller\n";
    const std::string scroller = ScrollerTextOf(texts);
    constexpr size_t kLine = 60;
    // The scroller is split into quoted lines of at most 60 characters. For example, with at = 0
    // and the last space in the window at 55, end becomes 56 and the line keeps its trailing
    // space. With no space past at, the line breaks hard at 60. The last piece is taken whole.
    for (size_t at = 0; at < scroller.size();) {
        // Broken after a space where one is near, so the lines read as text.
        size_t end = std::min(scroller.size(), at + kLine);
        const size_t space = scroller.rfind(' ', end - 1);
        // The test space > at rules out a space at the very start of the window, which would make
        // a line of one space; spaces stay at line ends because the quoted lines are joined as
        // they stand.
        if (end < scroller.size() && space != std::string::npos && space > at) end = space + 1;
        out += "  " + QuoteDescribedText(scroller.substr(at, end - at)) + "\n";
        at = end;
    }
    description = out;
    return true;
}
