// The on-screen texts: the compiled constants have the form the main screen
// draws, agree with the song titles, and a text file that breaks the form is
// refused by the build step without leaving output behind.
#include "app/Texts.h"
#include "assets/texts/TextForm.h"
#include "graphics/BitmapFont.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string SourcePath(const std::string& relative)
{
    // Paths are taken relative to the source tree named by ZT_SOURCE_DIR.
    return std::string(std::getenv("ZT_SOURCE_DIR")) + "/" + relative;
}

// Packs the generated constants, four menu lines and eight now-playing lines, into the ScreenTexts
// form that CheckScreenTexts and MenuTitle take.
ScreenTexts CompiledTexts()
{
    ScreenTexts texts;
    texts.menuLines.assign(MenuLines, MenuLines + 4);
    texts.nowPlayingLines.assign(NowPlayingLines, NowPlayingLines + 8);
    texts.scrollText = ScrollText;
    return texts;
}

TEST(Texts, CompiledConstantsHaveTheScreenForm)
{
    ScreenTexts texts = CompiledTexts();
    EXPECT_EQ(CheckScreenTexts(texts), "");
    // The first two menu lines are 35 characters and the last two 31, and column 20 holds the 'F'
    // of the right-hand key.
    const int lengths[4] = {35, 35, 31, 31};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::strlen(MenuLines[i]), static_cast<size_t>(lengths[i]));
        EXPECT_EQ(MenuLines[i][20], 'F');
    }
    for (const char* line : NowPlayingLines) EXPECT_EQ(std::strlen(line), 40u);
    EXPECT_EQ(std::strlen(ScrollText), 329u);
    // Only the first 15 characters are checked to be spaces; character 15 is compared with itself.
    EXPECT_EQ(std::string(ScrollText, 16), std::string(15, ' ') + ScrollText[15]);
    // Every scroll character must have a place in the large font map.
    for (const char* ch = ScrollText; *ch; ++ch)
        ASSERT_NE(std::strchr(kLargeFontMap, *ch), nullptr) << "'" << *ch << "'";
}

TEST(Texts, AgreeWithTheSongTitles)
{
    // Rows "| k | Fk | TITLE | CREDIT |" of the table for songs 1..8.
    std::istringstream table(ReadFile(SourcePath("assets/songs/TITLES.md")));
    ScreenTexts texts = CompiledTexts();
    std::string row;
    int found = 0;
    while (std::getline(table, row)) {
        int song;
        char key[8], title[64], credit[64];
        // %63[^|] keeps trailing spaces up to the next '|', which are trimmed below; a header or
        // separator row fails the %d or has a song below 1 and is skipped.
        if (std::sscanf(row.c_str(), "| %d | %7s | %63[^|] | %63[^|] |", &song, key, title, credit) != 4 || song < 1)
            continue;
        std::string t = title, c = credit;
        t.erase(t.find_last_not_of(' ') + 1);
        c.erase(c.find_last_not_of(' ') + 1);
        SCOPED_TRACE("song " + std::to_string(song));
        EXPECT_EQ(MenuTitle(texts, song), t);
        // A now-playing line is title, padding and credit in exactly 40 characters: a 12-character
        // title with a 9-character credit gets 19 spaces.
        EXPECT_EQ(NowPlayingLines[song - 1], t + std::string(40 - t.size() - c.size(), ' ') + c);
        ++found;
    }
    // Exactly eight rows must be found, one for each menu song.
    EXPECT_EQ(found, 8);
}

// The shipped text file with one line replaced.
std::string WithLine(const std::string& from, const std::string& to)
{
    std::string source = ReadFile(SourcePath("assets/texts/Texts.txt"));
    // Only the first occurrence is replaced; if the text is missing the test records a failure and
    // the file is returned unchanged.
    size_t at = source.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? source : source.replace(at, from.size(), to);
}

TEST(Texts, BrokenFormIsRefusedWithTheReason)
{
    ScreenTexts texts;
    // The unedited file must read without error, so each case's error comes from its own edit
    // alone.
    ASSERT_EQ(ReadProgramTexts(ReadFile(SourcePath("assets/texts/Texts.txt")), texts), "");
    struct Case {
        const char* from;
        const char* to;
        const char* reason;
    } cases[] = {
        {"|F1 NEON HARBOUR     F5", "|F1 NEON HARBOUR    F5", "menu line 1 has 34 characters"},
        {"|F2 CHROME DRIFT", "|F3 CHROME DRIFT", "must start with \"F2 \""},
        {"|F3 TUNDRA WALTZ     F7", "|F3  UNDRA WALTZ     F7", "title of F3 must start"},
        {"F7 SKYLINES|", "F7 SKYLINEs|", "character 's' is not in the small font"},
        {"|F4 COPPER RAIN      F8 LAST BIT|", "|F4 COPPER RAIN      F8 LAST B  |", "F8 must reach the end"},
        {"|NEON HARBOUR                   BY VEKTOR|", "|NEON HARBOUR                  BY VEKTOR|",
         "now-playing line 1: has 39 characters"},
        {"|CHROME DRIFT                  BY KESTREL|", "|CHROME DRAFT                  BY KESTREL|",
         "must start with the menu title \"CHROME DRIFT\""},
        {"|LAST BIT                   BY ORVAK CREW|", "|LAST BIT                  BY ORVAK CREW |",
         "credit right-aligned"},
        {"|               ORVAK", "|              ORVAK", "scroll text has 328 characters"},
        {"ORVAK PRESENTS ZONATRAK", "ORVAK_PRESENTS ZONATRAK", "character '_' is not in the large font"},
        {"|               ORVAK PRESENTS", "|              XORVAK PRESENTS", "exactly 15 spaces"},
        {"[ScrollText]", "[Scroll]", "between two '|'"},
        {"[NowPlayingLines]", "[MenuLines]", "appears twice"},
        {"|F1 NEON HARBOUR     F5 GLASS GARDEN|", "F1 NEON HARBOUR     F5 GLASS GARDEN",
         "line 10: a text line must stand between two '|'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string error = ReadProgramTexts(WithLine(c.from, c.to), texts);
        // The reason only needs to appear somewhere in the message, which is printed when it does
        // not.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(Texts, BuildStepRefusesABrokenFileAndWritesNothing)
{
    TempFolder folder;
    folder.Write("Texts.txt", WithLine("BY VEKTOR|", "BY VEKTOr|"));
    // Standard error goes to errors.txt so the message can be checked below.
    std::string command = std::string(ZT_TEXTGEN_PATH) + " Texts.txt Texts.cpp 2>errors.txt";
    EXPECT_NE(std::system(command.c_str()), 0);
    // A refused file must leave no Texts.cpp behind.
    EXPECT_FALSE(std::ifstream("Texts.cpp").good());
    EXPECT_NE(ReadFile("errors.txt").find("Texts.txt: now-playing line 1"), std::string::npos);
}

} // namespace
