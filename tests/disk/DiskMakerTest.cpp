// Making a disk over files held in memory: our disk's description makes our
// texts and items again, a menu of a few songs is laid out as ours is, every
// refusal says why and where, and the three outputs carry the items.
#include "disk/DiskMaker.h"
#include "data/DiskTrailer.h"
#include "data/ProgramImage.h"
#include "data/ScreenTexts.h"
#include "disk/DiskTexts.h"
#include "graphics/IffWriter.h"
#include "platform/ProgramFile.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A description and the files it names, in memory.
class Files {
public:
    // Loads the stock disk and stores its description as disk/disk.txt, along with the nine song
    // sources, two pictures and logo it names, under disk/. Reads are then served from that map
    // alone, and a path not in it fails with the message the refusals below expect, such as
    // "disk/missing.zlk: No such file or directory".
    Files()
    {
        std::string error;
        EXPECT_TRUE(LoadStockDisk(stock, error)) << error;
        std::string description;
        EXPECT_TRUE(StockDescription(stock, description, error)) << error;
        Put("disk/disk.txt", description);
        // Song sources are text, so Put copies their characters into bytes; the pictures and the
        // logo are stored as the bytes they already are.
        for (int k = 0; k < 9; ++k) Put("disk/" + StockSongFile(k), stock.songSources[k]);
        for (int k = 0; k < 2; ++k) files["disk/" + StockPictureFile(k)] = stock.pictures[k];
        files[std::string("disk/") + kStockLogoFile] = stock.logo;
        // The reader captures this, so a Files must stay where it was built: a copy would still
        // read the first object's map.
        sources.readFile = [this](const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
            const auto found = files.find(path);
            if (found == files.end()) {
                why = path + ": No such file or directory";
                return false;
            }
            bytes = found->second;
            return true;
        };
    }

    void Put(const std::string& path, const std::string& text)
    {
        files[path] = std::vector<uint8_t>(text.begin(), text.end());
    }
    // operator[] adds an empty entry for an unknown path, so Text of a missing file is the empty
    // string rather than an error.
    std::string Text(const std::string& path) { return std::string(files[path].begin(), files[path].end()); }

    // Makes the disk of the description; the problems, one a line.
    std::string Make(MadeDisk& disk, const std::string& path = "disk/disk.txt")
    {
        DiskDescription description;
        std::vector<DiskProblem> problems;
        const std::string text = Text(path);
        // Parse and make problems go into one vector, and MakeDisk runs even after parse problems,
        // so the returned text lists both in order; an empty result means the disk was made.
        ParseDiskDescription(text, path, description, problems);
        MakeDisk(description, path, stock, sources, disk, problems);
        std::string all;
        for (const DiskProblem& problem : problems) all += FormatDiskProblem(problem) + "\n";
        return all;
    }

    StockDisk stock;
    std::map<std::string, std::vector<uint8_t>> files;
    DiskSources sources;
};

// Reads the trailer's items and copies each one's bytes into a map keyed by item name, so a test
// can look items up and count them by name.
std::map<std::string, std::vector<uint8_t>> ItemsOf(const MadeDisk& disk)
{
    std::vector<DiskItemView> views;
    std::string error;
    EXPECT_TRUE(ReadDiskTrailer(disk.trailer.data(), disk.trailer.size(), views, error)) << error;
    std::map<std::string, std::vector<uint8_t>> items;
    for (const DiskItemView& view : views) items[view.name] = std::vector<uint8_t>(view.data, view.data + view.size);
    return items;
}

ScreenTexts TextsOf(const MadeDisk& disk)
{
    // operator[] yields empty bytes when the texts item is missing, so the parse below then judges
    // empty text.
    const std::vector<uint8_t> item = ItemsOf(disk)[kScreenTextsItem];
    ScreenTexts texts;
    EXPECT_EQ(ParseScreenTexts(std::string(item.begin(), item.end()), texts), "");
    return texts;
}

TEST(DiskMaker, OurDescriptionMakesOurTextsAndPicturesAgain)
{
    Files files;
    MadeDisk disk;
    ASSERT_EQ(files.Make(disk), "");
    EXPECT_EQ(disk.name, "Zonatrak #4");
    EXPECT_EQ(disk.fileName, "zonatrak-4");
    ScreenTexts ours;
    // The stock texts, parsed the same way, are what the made disk must reproduce; the title is
    // checked against the disk's name instead.
    ASSERT_EQ(ParseScreenTexts(files.stock.texts, ours), "");
    const ScreenTexts made = TextsOf(disk);
    EXPECT_EQ(made.title, "Zonatrak #4");
    EXPECT_EQ(made.menuLines, ours.menuLines);
    EXPECT_EQ(made.nowPlayingLines, ours.nowPlayingLines);
    EXPECT_EQ(made.scrollText, ours.scrollText);

    const auto items = ItemsOf(disk);
    for (const char* name : {"0.ZLK", "1.ZLK", "8.ZLK", "PIC1.IFF", "PIC2.IFF", "ORVAK.IFF", "TEXTS.TXT"})
        EXPECT_EQ(items.count(name), 1u) << name;
    // The pictures hold our pixels in our palette, whatever file carried them.
    IndexedImage ourLogo, madeLogo;
    std::string error;
    ASSERT_TRUE(DecodeIlbm(files.stock.logo, ourLogo, error)) << error;
    ASSERT_TRUE(DecodeIlbm(items.at("ORVAK.IFF"), madeLogo, error)) << error;
    EXPECT_EQ(madeLogo.pixels, ourLogo.pixels);
    // Only the first 48 palette bytes are compared: sixteen colours of three bytes each, the
    // colours the screen has.
    EXPECT_EQ(std::vector<uint8_t>(madeLogo.paletteRgb.begin(), madeLogo.paletteRgb.begin() + 48),
              std::vector<uint8_t>(ourLogo.paletteRgb.begin(), ourLogo.paletteRgb.begin() + 48));

    MadeDisk again;
    files.Make(again);
    EXPECT_EQ(again.trailer, disk.trailer); // the same bytes every time
}

TEST(DiskMaker, AFewSongsAreLaidOutAsOursAreAndTheOtherKeysPlayNothing)
{
    Files files;
    // Titles and credits come out upper-cased, the second song takes its title from its own song
    // name, and the scroller's second quoted line continues the first.
    files.Put("disk/two.txt", "disk \"Two Tunes\"\n"
                              "song \"songs/1.zsrc\"\n"
                              "  title \"first light\"\n"
                              "  credit \"BY ME\"\n"
                              "song \"songs/2.zsrc\"\n" // titled by its own name, no credit
                              "scroller \"hello\"\n"
                              "  \" world!\"\n");
    MadeDisk disk;
    ASSERT_EQ(files.Make(disk, "disk/two.txt"), "");
    EXPECT_EQ(disk.fileName, "two-tunes");
    const ScreenTexts texts = TextsOf(disk);
    // Four menu lines: F1 and F2 for the two songs, and empty lines where no song is.
    EXPECT_EQ(texts.menuLines, (std::vector<std::string>{"F1 FIRST LIGHT", "F2 CHROME DRIFT", "", ""}));
    // Each now-playing line runs to 40 characters, with the title at the left and the credit at
    // the right: 11 for FIRST LIGHT, 24 spaces, then 5 for BY ME.
    EXPECT_EQ(texts.nowPlayingLines[0], "FIRST LIGHT                        BY ME");
    EXPECT_EQ(texts.nowPlayingLines[1], "CHROME DRIFT                            ");
    EXPECT_EQ(texts.nowPlayingLines[2], "");
    // The scroller text starts after 15 spaces; the two quoted pieces join as "hello world!" and
    // are upper-cased.
    EXPECT_EQ(texts.scrollText, std::string(15, ' ') + "HELLO WORLD!");
    const auto items = ItemsOf(disk);
    EXPECT_EQ(items.count("0.ZLK"), 0u); // our intro song stays
    EXPECT_GT(items.at("2.ZLK").size(), 0u);
    // Keys F3 to F8 still get the items 3.ZLK to 8.ZLK, each empty, which is how those keys play
    // nothing.
    for (int k = 3; k <= 8; ++k) EXPECT_EQ(items.at(std::to_string(k) + ".ZLK").size(), 0u) << k;
    EXPECT_EQ(items.count("PIC1.IFF"), 0u);

    // Eight entries: F5..F8 at character 20 beside F1..F4, the longest titles fit.
    const std::vector<MenuEntry> menu(8, MenuEntry{"ABCDEFGHIJKLMNOP", "X"});
    const ScreenTexts full = LayOutScreenTexts(menu, "", "");
    // F4 and a 16-character title fill characters 0 to 18, a space follows, and F8 starts at
    // character 20, giving a 39-character line.
    EXPECT_EQ(full.menuLines[3], "F4 ABCDEFGHIJKLMNOP F8 ABCDEFGHIJKLMNOP");
    // MenuEntriesOf reads the entries back out of laid-out texts, so all eight entries and the
    // full titles must survive the layout.
    EXPECT_EQ(MenuEntriesOf(full).size(), 8u);
    EXPECT_EQ(MenuEntriesOf(full)[7].title, "ABCDEFGHIJKLMNOP");
}

// Our logo's pixels with one changed to a colour of its own: a picture in
// the screen's colours but one.
std::vector<uint8_t> PictureWith(const IndexedImage& picture, uint32_t height, uint8_t extraColours)
{
    IndexedImage image = picture;
    image.height = height;
    // The pixel count is computed in size_t, so width times height cannot wrap in 32 bits; rows
    // added beyond the logo's height are filled with index 0.
    image.pixels.resize(size_t{image.width} * height);
    // The palette is cut to the 16 stock colours. Each extra colour k is appended as RGB 1, 2, k,
    // and pixel 10+k of the top row takes index 16+k. With one extra colour that gives #010200 at
    // x 10, y 0: the pixel the odd.iff refusal names.
    image.paletteRgb.resize(48);
    for (uint8_t k = 0; k < extraColours; ++k) {
        image.paletteRgb.insert(image.paletteRgb.end(), {1, 2, static_cast<uint8_t>(k)});
        image.pixels[10 + k] = static_cast<uint8_t>(16 + k);
    }
    std::vector<uint8_t> iff;
    EXPECT_TRUE(WriteIlbm(image.pixels.data(), image.width, image.height, 8, image.paletteRgb, iff));
    return iff;
}

TEST(DiskMaker, RefusalsSayWhyAndWhere)
{
    Files files;
    IndexedImage logo;
    std::string error;
    ASSERT_TRUE(DecodeIlbm(files.stock.logo, logo, error));
    // At 167 rows, odd.iff and many.iff differ from the logo only in their colours, while
    // short.iff and tall.iff have the wrong height for the picture and logo lines that name them.
    files.files["disk/odd.iff"] = PictureWith(logo, 167, 1);
    files.files["disk/many.iff"] = PictureWith(logo, 167, 17);
    files.files["disk/tall.iff"] = PictureWith(logo, 200, 0);
    files.files["disk/short.iff"] = PictureWith(logo, 167, 0);
    files.Put("disk/bad.zsrc", "song \"BAD\"\nversion 9\n");
    files.Put("disk/empty.zlk", "");
    files.Put("disk/nameless.zsrc", "song \"\"\nversion 1\nsteps 1\npositions\n  00: 0 0 0 0\n");
    // The bytes begin with the PNG signature, so the file is taken as a PNG, and the stub
    // decoder's refusal is reported with its path.
    files.Put("disk/not.png", "\x89PNG\r\n\x1A\n......");
    files.sources.decodePng = [](const std::vector<uint8_t>&, RgbaImage&, std::string& why) {
        why = "is not a PNG libpng can read";
        return false;
    };
    struct Case {
        const char* line;    // the description's line under test, after a name and a song
        const char* problem; // what is reported, with its file and line
    };
    const Case cases[] = {
        {"song \"missing.zlk\"", "disk/x.txt:3: disk/missing.zlk: No such file or directory"},
        {"song \"empty.zlk\"", "disk/x.txt:3: disk/empty.zlk: the player refuses it: "},
        {"song \"bad.zsrc\"", "disk/bad.zsrc:2:"},
        {"song \"nameless.zsrc\"",
         "disk/x.txt:3: without a title line the song's own name is its title, and a title cannot be empty"},
        {"  title \"A TITLE OF TWENTY ONE\"",
         "disk/x.txt:3: the title \"A TITLE OF TWENTY ONE\" has 21 characters; the menu shows 16"},
        {"  title \"CAF\xC3\x89\"",
         "disk/x.txt:3: the small font cannot draw '\xC3\x89' (character 4) of the title \"CAF\xC3\x89\""},
        {"  credit \"BY SOMEONE WITH A LONGER NAME\"", // beside "NEON HARBOUR"
         "disk/x.txt:3: the credit \"BY SOMEONE WITH A LONGER NAME\" has 29 characters; beside its title the "
         "now-playing line has room for 27"},
        {"  credit \"BY ~\"", "the small font cannot draw '~' (character 4) of the credit"},
        {"scroller \"A_B\"", "disk/x.txt:3: the large font cannot draw '_' (character 2) of the scroller"},
        {"picture 1 \"short.iff\"", "disk/x.txt:3: disk/short.iff is 320 x 167; the screen shows it at 320 x 200"},
        {"logo \"tall.iff\"", "disk/x.txt:3: disk/tall.iff is 320 x 200; the screen shows it at 320 x 167"},
        {"logo \"odd.iff\"",
         "disk/x.txt:3: disk/odd.iff has 1 colour the screen lacks, such as #010200 at 10, 0; the screen's 16 colours"},
        {"logo \"many.iff\"", "disk/x.txt:3: disk/many.iff has 32 colours; the screen has 16"},
        {"logo \"not.png\"", "disk/x.txt:3: disk/not.png: is not a PNG libpng can read"},
        {"logo \"bad.zsrc\"", "disk/x.txt:3: disk/bad.zsrc is neither a PNG nor an IFF ILBM picture"},
        {"disk \"Again\"", "disk/x.txt:3: the disk's name is named twice (first at line 1)"},
        {"intro \"empty.zlk\"\nintro \"empty.zlk\"", "disk/x.txt:4: the intro song is named twice (first at line 3)"},
        {"  title \"A\"\n  title \"B\"", "disk/x.txt:4: its title is named twice (first at line 3)"},
        {"scroller\nscroller", "disk/x.txt:4: the scroller is named twice (first at line 3)"},
        {"song \"../disk/songs/2.zsrc\"\nsong \"songs/3.zsrc\"\nsong \"songs/4.zsrc\"\nsong \"songs/5.zsrc\"\n"
         "song \"songs/6.zsrc\"\nsong \"songs/7.zsrc\"\nsong \"songs/8.zsrc\"\nsong \"songs/1.zsrc\"",
         "disk/x.txt:10: a ninth menu song: a disk holds at most nine songs, the intro and eight for F1..F8"},
        {"intro \"songs/0.zsrc\"\n  title \"X\"",
         "disk/x.txt:4: the intro song has no menu entry: title belongs under a song line"},
        {"picture 3 \"tall.iff\"", "disk/x.txt:3: expected picture 1 \"FILE\" or picture 2 \"FILE\""},
        {"logo", "disk/x.txt:3: expected logo \"FILE\""},
        {"colour 3", "disk/x.txt:3: unknown statement 'colour'"},
        {"song \"a\\b\"", "disk/x.txt:3: a backslash at character 8"},
        {"song \"open", "disk/x.txt:3: the quote at character 6 is not closed"},
        {"\"stray\"", "disk/x.txt:3: a quoted text alone belongs to the scroller's text"},
    };
    for (const Case& c : cases) {
        files.Put("disk/x.txt", std::string("disk \"X\"\nsong \"songs/1.zsrc\"\n") + c.line + "\n");
        MadeDisk disk;
        const std::string problems = files.Make(disk, "disk/x.txt");
        // Matching a part of the output lets a case give only part of its message, as for
        // empty.zlk, whose reason comes from the player.
        EXPECT_NE(problems.find(c.problem), std::string::npos) << c.line << "\n" << problems;
    }

    // One-line descriptions that test the disk's name alone; a description that names no disk is
    // placed at the file, without a line number.
    const std::pair<const char*, const char*> names[] = {
        {"disk \"\"", "disk/x.txt:1: the disk's name has 0 characters; it takes 1..40"},
        {"disk \"A|B\"", "disk/x.txt:1: the disk's name takes printable ASCII characters other than '|'"},
        {"disk \"###\"", "disk/x.txt:1: the disk's name \"###\" names no files: give it letters or digits"},
        {"# no name", "disk/x.txt: names no disk: add a line  disk \"NAME\""},
    };
    for (const auto& [line, problem] : names) {
        files.Put("disk/x.txt", std::string(line) + "\n");
        MadeDisk disk;
        EXPECT_NE(files.Make(disk, "disk/x.txt").find(problem), std::string::npos) << line;
    }

    // Every problem of a description at once, each in its place.
    files.Put("disk/x.txt", "disk \"X\"\nsong \"missing.zlk\"\nsong \"empty.zlk\"\nscroller \"~\"\n");
    MadeDisk disk;
    const std::string all = files.Make(disk, "disk/x.txt");
    EXPECT_NE(all.find("disk/x.txt:2: "), std::string::npos) << all;
    EXPECT_NE(all.find("disk/x.txt:3: "), std::string::npos) << all;
    EXPECT_NE(all.find("disk/x.txt:4: "), std::string::npos) << all;
    EXPECT_TRUE(disk.trailer.empty());
}

TEST(DiskMaker, OutputsCarryTheItemsAndRuntimesAreNeverMadeDisks)
{
    Files files;
    MadeDisk disk;
    ASSERT_EQ(files.Make(disk), "");

    // The test program's own file stands in for a runtime.
    uint64_t size = 0;
    ASSERT_TRUE(ProgramFileSize(size));
    std::vector<uint8_t> runtime(static_cast<size_t>(size));
    ASSERT_TRUE(ReadProgramFile(0, runtime.data(), runtime.size()));
    std::vector<uint8_t> executable, trailer, again;
    std::string error;
    ASSERT_TRUE(ExecutableDisk(runtime, disk.trailer, executable, error)) << error;
    // An executable disk is the runtime with the trailer after it, so its size is the sum of the
    // two and ItemsOfMadeDisk gives back the same trailer.
    EXPECT_EQ(executable.size(), runtime.size() + disk.trailer.size());
    ASSERT_TRUE(ItemsOfMadeDisk(executable, trailer, error)) << error;
    EXPECT_EQ(trailer, disk.trailer);
    // A made disk is refused as a runtime, and a bare runtime yields no items, each with its own
    // message.
    EXPECT_FALSE(ExecutableDisk(executable, disk.trailer, again, error));
    EXPECT_NE(error.find("it is a made disk, not a runtime"), std::string::npos) << error;
    EXPECT_FALSE(ItemsOfMadeDisk(runtime, trailer, error));
    EXPECT_NE(error.find("carries no disk's items"), std::string::npos) << error;

    // A minimal web runtime: the items go into the empty disk-items script and the name into the
    // title.
    const std::string runtimePage = "<html><head><title>Zonatrak #4</title></head><body>\n"
                                    "<script id=\"disk-items\" type=\"text/plain\"></script>\n</body></html>\n";
    disk.name = "Rock & <Roll>";
    std::string page;
    ASSERT_TRUE(WebDisk(runtimePage, disk, page, error)) << error;
    // The name is escaped for HTML: & becomes &amp;, and the angle brackets become &lt; and &gt;.
    EXPECT_NE(page.find("<title>Rock &amp; &lt;Roll&gt;</title>"), std::string::npos);
    const std::vector<uint8_t> pageBytes(page.begin(), page.end());
    EXPECT_TRUE(IsProgramFile(pageBytes));
    ASSERT_TRUE(ItemsOfMadeDisk(pageBytes, trailer, error)) << error;
    EXPECT_EQ(trailer, disk.trailer);
    std::string twice;
    // A page that already carries items is refused, as is a page without the disk-items script.
    EXPECT_FALSE(WebDisk(page, disk, twice, error));
    EXPECT_FALSE(WebDisk("<html><title>x</title></html>", disk, twice, error));
    EXPECT_NE(error.find("not the web runtime"), std::string::npos) << error;

    std::string cut = page;
    // The four characters that end eight before the script's closing tag lie inside the base64
    // text, so the items read come up short.
    cut.erase(cut.find("</script>\n</body>") - 8, 4); // four base64 digits lost
    std::vector<uint8_t> cutBytes(cut.begin(), cut.end());
    EXPECT_FALSE(ItemsOfMadeDisk(cutBytes, trailer, error));
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;
    EXPECT_FALSE(IsProgramFile(files.files["disk/disk.txt"]));
}

} // namespace
