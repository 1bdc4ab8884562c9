// zelk disk as a composer uses it: our disk written out, built again and
// drawn and heard as ours; a disk of two songs of our own with new texts; the
// refusals of the command line; a made disk whose items are damaged reported
// and never run.  Linux runtimes only here: the Windows and web outputs have
// tests of their own in the Windows and web stages.
#include "data/DiskTrailer.h"
#include "disk/DiskMaker.h"
#include "tests/support/PngFile.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Paths of the two tools under test, taken from macros the build defines; each test runs them
// through the shell with RunTool.
const std::string kZelk = ZELK_PATH;
const std::string kShot = ZT_SHOT_PATH;

// A file that cannot be opened yields an empty vector, because the stream fails and the iterator
// range is empty at once.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the file
// is complete before the next line runs.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Splits a made disk into its program and its trailer, filling trailer, then reads the item list
// out of that trailer. A failure is recorded as a non-fatal test failure, and whatever items were
// read are still returned.
std::vector<DiskItemView> ItemsOf(const std::vector<uint8_t>& file, std::vector<uint8_t>& trailer)
{
    std::string error;
    std::vector<DiskItemView> items;
    EXPECT_TRUE(ItemsOfMadeDisk(file, trailer, error)) << error;
    EXPECT_TRUE(ReadDiskTrailer(trailer.data(), trailer.size(), items, error)) << error;
    return items;
}

// Frames of zonatrak-shot, of our disk or (with disk) of a made one.
ToolResult Shots(const std::string& frames, const std::string& keys, const std::string& folder,
                 const std::string& disk = "")
{
    // Without a disk the tool draws the built-in disk; with one, the path is passed after --disk.
    return RunTool(kShot + " --frames " + frames + " --keys " + keys + " -o " + folder +
                   (disk.empty() ? "" : " --disk " + disk));
}

TEST(DiskTool, OurDiskWrittenOutAndBuiltAgainIsOurs)
{
    TempFolder folder;
    // disk init prints the path of the description it wrote, one per line.
    ToolResult result = RunTool(kZelk + " disk init mine");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "mine/disk.txt\n");
    result = RunTool(kZelk + " disk check mine/disk.txt");
    EXPECT_EQ(result.status, 0) << result.output;
    // Builds twice into separate folders, so the byte comparison below shows the build gives the
    // same output every time.
    for (const char* out : {"one", "two"}) {
        result = RunTool(kZelk + " disk build mine/disk.txt -o " + out + " --only linux");
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output, std::string(out) + "/zonatrak-4\n");
    }
    const std::vector<uint8_t> made = ReadBytes("one/zonatrak-4");
    EXPECT_EQ(made, ReadBytes("two/zonatrak-4")); // the same bytes every time
    EXPECT_TRUE((fs::status("one/zonatrak-4").permissions() & fs::perms::owner_exec) != fs::perms::none);

    // Its songs are ours byte for byte, so they sound as ours do.
    std::vector<uint8_t> trailer;
    int songs = 0;
    for (const DiskItemView& item : ItemsOf(made, trailer)) {
        // Song items have five-character names such as "3.ZLK"; the first character picks the
        // source file, so "3.ZLK" is compared with ZT_SONG_DIR/3.zlk.
        if (item.name.size() != 5 || item.name.substr(1) != ".ZLK") continue;
        const std::vector<uint8_t> ours = ReadBytes(std::string(ZT_SONG_DIR) + "/" + item.name[0] + ".zlk");
        EXPECT_EQ(std::vector<uint8_t>(item.data, item.data + item.size), ours) << item.name;
        ++songs;
    }
    EXPECT_EQ(songs, 9);

    // Its frames are ours, from the made disk and from its description alike.
    const std::string frames = "0,1,300,599,600,1000,1500,8600", keys = "700:F3,1400:F8";
    // Three runs of the same frames and keys: the built-in disk, the made disk and its
    // description. Each frame PNG must match the built-in one byte for byte.
    ASSERT_EQ(Shots(frames, keys, "ours").status, 0);
    ASSERT_EQ(Shots(frames, keys, "made", "one/zonatrak-4").status, 0);
    ASSERT_EQ(Shots(frames, keys, "described", "mine/disk.txt").status, 0);
    for (const char* frame : {"0", "1", "300", "599", "600", "1000", "1500", "8600"}) {
        const std::string name = std::string("/frame-") + frame + ".png";
        EXPECT_EQ(ReadBytes("made" + name), ReadBytes("ours" + name)) << frame;
        EXPECT_EQ(ReadBytes("described" + name), ReadBytes("ours" + name)) << frame;
    }
}

// A song source of our own making: the example song under another name.
std::string SongNamed(const std::string& name)
{
    // Replaces the first `song "Example"`, which is 14 characters, with the new name. If that text
    // is absent, find returns npos and replace throws std::out_of_range.
    std::ifstream in(ZT_EXAMPLE_SOURCE, std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return source.replace(source.find("song \"Example\""), 14, "song \"" + name + "\"");
}

TEST(DiskTool, ADiskOfTwoSongsOfOurOwnShowsItsOwnTexts)
{
    TempFolder folder;
    folder.Write("two/a.zsrc", SongNamed("First light"));
    folder.Write("two/b.zsrc", SongNamed("Second wind"));
    // The first song gets only a credit and the second only a title, so the info checks below see
    // both a default title and one that was set.
    folder.Write("two/disk.txt", "disk \"Two Tunes\"\n"
                                 "song \"a.zsrc\"\n"
                                 "  credit \"by me\"\n"
                                 "song \"b.zsrc\"\n"
                                 "  title \"Second\"\n"
                                 "scroller \"Two songs of our own.\"\n");
    ToolResult result = RunTool(kZelk + " disk build two/disk.txt -o out --only linux");
    ASSERT_EQ(result.status, 0) << result.output;

    // F1 shows the new now-playing line: unlike ours, as the description draws it.
    ASSERT_EQ(Shots("700,1000", "650:F1", "ours").status, 0);
    ASSERT_EQ(Shots("700,1000", "650:F1", "made", "out/two-tunes").status, 0);
    ASSERT_EQ(Shots("700,1000", "650:F1", "described", "two/disk.txt").status, 0);
    PngPicture ours, made;
    ASSERT_TRUE(ReadPng("ours/frame-700.png", ours));
    ASSERT_TRUE(ReadPng("made/frame-700.png", made));
    // One picture row is 320 pixels of 3 bytes, so 960 bytes. Rows 205 to 212 are bytes 196800 up
    // to 204480, and that band must differ from the built-in disk's.
    const size_t row = size_t{320} * 3;
    EXPECT_NE(std::vector<uint8_t>(made.rgb.begin() + 205 * row, made.rgb.begin() + 213 * row),
              std::vector<uint8_t>(ours.rgb.begin() + 205 * row, ours.rgb.begin() + 213 * row));
    // The made disk and its description must draw identical frames, both before and after the F1
    // press.
    EXPECT_EQ(ReadBytes("made/frame-700.png"), ReadBytes("described/frame-700.png"));
    EXPECT_EQ(ReadBytes("made/frame-1000.png"), ReadBytes("described/frame-1000.png"));

    result = RunTool(kZelk + " info out/two-tunes");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("disk:    \"Two Tunes\""), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("intro  ours, built in"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("F1    FIRST LIGHT       BY ME"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("F2    SECOND"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("2.ZLK \"Second wind\", one pass"), std::string::npos) << result.output;
    result = RunTool(kZelk + " info --json out/two-tunes");
    EXPECT_NE(result.output.find("\"title\": \"FIRST LIGHT\", \"credit\": \"BY ME\""), std::string::npos)
        << result.output;
}

TEST(DiskTool, RefusalsOfTheCommandLine)
{
    TempFolder folder;
    ASSERT_EQ(RunTool(kZelk + " disk init mine").status, 0);
    folder.Write("bad.txt", "disk \"X\"\nsong \"missing.zlk\"\nscroller \"~\"\n");
    folder.Write("afile", "");
    folder.Write("over/disk.txt", "disk \"Song\"\nsong \"song\"\n");
    // A song beside its description, so building into that same folder would overwrite an input.
    fs::copy_file(std::string(ZT_SONG_DIR) + "/1.zlk", "over/song");
    // An empty folder given as --runtimes, so no runtime can be found in it.
    fs::create_directory("nothing");
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"disk check bad.txt", 1,
         "bad.txt:2: missing.zlk: No such file or directory\nbad.txt:3: the large font cannot draw '~'"},
        {"disk build bad.txt -o out", 1, "bad.txt:2: missing.zlk: No such file or directory"},
        {"disk build mine/disk.txt -o afile --only linux", 1, "zelk: afile is a file, not a folder"},
        {"disk build over/disk.txt -o over --only linux", 1,
         "zelk: over/song is an input (over/song): disk build never writes over its inputs"},
        {"disk build mine/disk.txt -o out --runtimes nothing", 1,
         "zelk: no linux runtime (zonatrak) in nothing: build it"},
        {"disk build mine/disk.txt -o out --only linux,mac", 2,
         "zelk: disk build: --only takes linux, windows and web, not 'mac'"},
        {"disk build mine/disk.txt", 2, "zelk: disk build: missing -o DIR"},
        {"disk init mine", 1,
         "zelk: mine/disk.txt is there already: disk init writes only where none of its files are"},
        {"disk init afile", 1, "zelk: afile is a file, not a folder"},
        {"disk make x", 2, "zelk disk: unknown command 'make'"},
        {"info afile", 1, ""},
    };
    // Each case is checked by exit status and by a part of the output. The info case has an empty
    // message, which find matches at 0, so only its status counts there.
    for (const Case& c : cases) {
        const ToolResult result = RunTool(kZelk + " " + c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.arguments << "\n" << result.output;
    }
    // No failed build in the table may create the output folder.
    EXPECT_FALSE(fs::exists("out")); // a failed run leaves nothing behind
    EXPECT_EQ(ReadBytes("over/song"), ReadBytes(std::string(ZT_SONG_DIR) + "/1.zlk"));
    // The help text must begin with the usage line, which means find returns 0.
    EXPECT_EQ(RunTool(kZelk + " disk --help").output.find("usage: zelk disk COMMAND"), 0u);
}

TEST(DiskTool, DamagedItemsAreReportedWithTheReasonAndNeverRun)
{
    TempFolder folder;
    folder.Write("two/a.zsrc", SongNamed("First light"));
    folder.Write("two/disk.txt", "disk \"One\"\nsong \"a.zsrc\"\n");
    ASSERT_EQ(RunTool(kZelk + " disk build two/disk.txt -o out --only linux").status, 0);
    const std::vector<uint8_t> sound = ReadBytes("out/one");
    std::vector<uint8_t> trailer;
    // Called only to fill trailer; its length marks where the trailer starts. Everything before
    // that offset is the program.
    ItemsOf(sound, trailer);
    const size_t program = sound.size() - trailer.size();

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::string reason;
    };
    std::vector<Case> cases = {{"cut short", sound, "its items are cut short"},
                               {"changed", sound, "its items have been changed (their checksum does not match)"},
                               {"newer", sound, "its items were made by a newer version (format 2; this one reads 1)"}};
    // Dropping the last 100 bytes cuts into the trailer. Flipping bit 0x20 of the byte 100 into
    // the trailer breaks its checksum. Writing 2 at trailer byte 11 must make the newer-version
    // reason appear.
    cases[0].file.resize(sound.size() - 100);
    cases[1].file[program + 100] ^= 0x20;
    cases[2].file[program + 11] = 2;
    for (const Case& c : cases) {
        // Each case runs in its own folder, so its debug.log and shots folder are never mixed with
        // another case's.
        TempFolder run;
        WriteBytes("disk", c.file);
        // Gives the owner read, write and execute, so the shell can run ./disk.
        fs::permissions("disk", fs::perms::owner_all);
        // No display to show the box on: its text goes to standard error.
        const ToolResult result =
            RunTool("env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen "
                    "SDL_AUDIODRIVER=dummy ./disk");
        const std::string message = "Error: damaged disk: " + c.reason;
        EXPECT_EQ(result.status, 1) << c.what << "\n" << result.output;
        EXPECT_NE(result.output.find("Expression: " + message), std::string::npos) << c.what << "\n" << result.output;
        EXPECT_NE(result.output.find("\nFile: File\nLine: 180\n"), std::string::npos) << c.what;
        // debug.log must start with "ASSERT: ", which is 8 characters, followed by the message.
        // The prefix is cut to exactly that length before comparing.
        EXPECT_EQ(run.ReadText("debug.log").substr(0, 8 + message.size()), "ASSERT: " + message) << c.what;
        // The shot tool and info must refuse the same damaged file with status 1 and name the same
        // reason.
        for (const std::string& tool : {kShot + " --frames 0 -o shots --disk disk", kZelk + " info disk"}) {
            const ToolResult refused = RunTool(tool);
            EXPECT_EQ(refused.status, 1) << tool;
            EXPECT_NE(refused.output.find("disk: " + c.reason), std::string::npos) << tool << "\n" << refused.output;
        }
        // A refused run must leave no frame behind.
        EXPECT_FALSE(fs::exists("shots/frame-0.png"));
    }
}

} // namespace
