// zelk compile and decompile as a build or a musician runs them: exit codes,
// messages, and no output file after an error.
#include "replayer/ZelkFormat.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Runs the zelk binary at ZT_ZELK_PATH through the shell, so arguments may carry their own
// redirections; standard error goes to stderr.txt in the current directory, rewritten on each run
// and read back through the test's TempFolder.
int RunZelk(const std::string& arguments)
{
    const int status = std::system((std::string(ZT_ZELK_PATH) + " " + arguments + " 2>stderr.txt").c_str());
    // A run ended by a signal returns -1, which no expected exit status matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ZelkSongCommands, ExampleCompilesAndComesBackThroughDecompile)
{
    TempFolder folder;
    ASSERT_EQ(RunZelk(std::string("compile ") + ZT_EXAMPLE_SONG + " -o a.zlk"), 0) << folder.Read("stderr.txt");
    ASSERT_EQ(RunZelk("decompile a.zlk > a.zsrc"), 0) << folder.Read("stderr.txt");
    ASSERT_EQ(RunZelk("decompile a.zlk -o b.zsrc"), 0);
    EXPECT_EQ(folder.Read("a.zsrc"), folder.Read("b.zsrc"));
    ASSERT_EQ(RunZelk("compile b.zsrc -o b.zlk"), 0);
    EXPECT_EQ(folder.Read("a.zlk"), folder.Read("b.zlk"));
    EXPECT_EQ(folder.Read("a.zlk").substr(0, 3), "ZLK");
    // The build compiled the same source with zt_compile_song.
    std::ifstream built(ZT_EXAMPLE_SONG_FILE, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(built), std::istreambuf_iterator<char>()),
              folder.Read("a.zlk"));
}

TEST(ZelkSongCommands, SourceErrorNamesThePlaceAndWritesNothing)
{
    TempFolder folder;
    folder.Write("bad.zsrc", "steps 4\ntrack 1\n  C-3 01 Z00\n");
    folder.Write("old.zlk", "previous");
    EXPECT_EQ(RunZelk("compile bad.zsrc -o new.zlk"), 1);
    // rfind from position 0 matches only at the start, so the message must begin with file, line
    // and column.
    EXPECT_EQ(folder.Read("stderr.txt").rfind("bad.zsrc:3:10: expected a command", 0), 0u) << folder.Read("stderr.txt");
    EXPECT_FALSE(std::filesystem::exists("new.zlk"));
    // A failed compile must also leave an existing output file as it was.
    EXPECT_EQ(RunZelk("compile bad.zsrc -o old.zlk"), 1);
    EXPECT_EQ(folder.Read("old.zlk"), "previous");
}

std::string ExampleSource()
{
    std::ifstream in(ZT_EXAMPLE_SONG, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ZelkSongCommands, WarnsWhenThePlayerWouldRefuseTheSong)
{
    TempFolder folder;
    const std::string silent = "steps 4\npositions\n  00: 0 0 0 0\n";
    // Each of these compiles with exit status 0 yet must draw the warning: an empty source, a
    // comment alone, and the silent song behind a nametable line.
    for (const std::string& source : {std::string(), std::string("# only a comment\n"), "nametable 65535\n" + silent}) {
        folder.Write("a.zsrc", source);
        EXPECT_EQ(RunZelk("compile a.zsrc -o a.zlk"), 0) << source;
        EXPECT_NE(
            folder.Read("stderr.txt").find("a.zsrc: warning: the player refuses this song: not a playable song: "),
            std::string::npos)
            << source << folder.Read("stderr.txt");
    }
    // The silent song on its own compiles without a word, so the warning is not given to every
    // source.
    folder.Write("a.zsrc", silent);
    EXPECT_EQ(RunZelk("compile a.zsrc -o a.zlk"), 0);
    EXPECT_EQ(folder.Read("stderr.txt"), "");
}

TEST(ZelkSongCommands, LoneCarriageReturnsEndLines)
{
    TempFolder folder;
    std::string mac = ExampleSource();
    // Every newline becomes a lone carriage return, and the song compiled from it must equal the
    // one from the unchanged example.
    std::replace(mac.begin(), mac.end(), '\n', '\r');
    folder.Write("mac.zsrc", mac);
    ASSERT_EQ(RunZelk("compile mac.zsrc -o mac.zlk"), 0) << folder.Read("stderr.txt");
    ASSERT_EQ(RunZelk(std::string("compile ") + ZT_EXAMPLE_SONG + " -o unix.zlk"), 0);
    EXPECT_EQ(folder.Read("mac.zlk"), folder.Read("unix.zlk"));
}

TEST(ZelkSongCommands, TooManySubsongsNamesTheLimit)
{
    TempFolder folder;
    std::string starts;
    for (int i = 0; i <= zelk::kMaxSubsongs; ++i) starts += " 0";
    const std::string example = ExampleSource();
    // The loop above adds kMaxSubsongs + 1 starts; 10 is the length of "subsongs 2", which the
    // example must contain for find to locate it.
    folder.Write("a.zsrc", std::string(example).replace(example.find("subsongs 2"), 10, "subsongs" + starts));
    EXPECT_EQ(RunZelk("compile a.zsrc -o a.zlk"), 1);
    EXPECT_NE(folder.Read("stderr.txt").find("too many subsongs: a song has at most 255"), std::string::npos)
        << folder.Read("stderr.txt");
}

TEST(ZelkSongCommands, RefusesWhatIsNotASong)
{
    TempFolder folder;
    // Starts like a song file but must still be refused with status 1 and no output created.
    folder.Write("not.zlk", "ZLK\x02 and more than fourteen bytes");
    EXPECT_EQ(RunZelk("decompile not.zlk -o out.zsrc"), 1);
    EXPECT_NE(folder.Read("stderr.txt").find("not.zlk: not a song file"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("out.zsrc"));
}

TEST(ZelkSongCommands, BadArgumentsExitWithTwo)
{
    TempFolder folder;
    // a.zsrc exists, so the first case fails on its arguments alone, and the third must be a usage
    // error although b.zsrc is missing; a sole missing input is status 1.
    folder.Write("a.zsrc", "");
    EXPECT_EQ(RunZelk("compile a.zsrc"), 2);
    EXPECT_EQ(RunZelk("compile -o x.zlk"), 2);
    EXPECT_EQ(RunZelk("compile a.zsrc b.zsrc -o x.zlk"), 2);
    EXPECT_EQ(RunZelk("decompile"), 2);
    EXPECT_EQ(RunZelk("compile missing.zsrc -o x.zlk"), 1);
    EXPECT_FALSE(std::filesystem::exists("x.zlk"));
}

} // namespace
