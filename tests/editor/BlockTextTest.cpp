// A block as text: blocks of every shape read back as they were written,
// text as people and other programs change it still reads, and text that is
// no block is refused with the line and the reason.
#include "editor/BlockText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A song with two tracks at position 00: track 1 fills rows 0 to 2 and track 2 only row 0, so
// blocks hold notes, empty fields and instrument numbers.
constexpr const char* kSong = R"(song "Blocks"
steps 4

instrument 1 Lead
  volume 64
  sequence 0
    +0  tri ... ...

positions
  00: 1 2 0 0

track 1
  00: C-3 Lead F06
  01: --- ---- C00
  02: C#6 ---- 0A0

track 2
  00: B-5 Lead 1FF
)";

SongDocument Opened()
{
    SongDocument document;
    SourceError error;
    EXPECT_TRUE(document.OpenSource(kSong, error)) << error.message;
    return document;
}

// Copies the given rows and the given number of fields starting at firstColumn; the copy must
// report Done, and the block then serves as both the text's source and the expected result.
SongBlock Copied(const SongDocument& document, int firstColumn, int columns, int rows = 3)
{
    SongBlock block;
    EXPECT_TRUE(document.CopyBlock({0, 0, rows, firstColumn, columns}, block).Done());
    return block;
}

void ExpectSame(const SongBlock& read, const SongBlock& block)
{
    EXPECT_EQ(read.rows, block.rows);
    EXPECT_EQ(read.columns, block.columns);
    EXPECT_EQ(read.firstField, block.firstField);
    EXPECT_EQ(read.values, block.values);
}

} // namespace

TEST(BlockText, ReadsAsThePatternShowsTheRows)
{
    // Six fields per row: note, instrument, effect and parameter of track 1, then note and
    // instrument of track 2. F06 is effect F with parameter 06, and Lead shows as its number 01.
    EXPECT_EQ(BlockText(Copied(Opened(), 0, 6)), "Zonatrak block: 3 rows of 6 fields, from the note\n"
                                                 "C-3 01 F06 | B-5 01\n"
                                                 "--- -- C00 | --- --\n"
                                                 "C#6 -- 0A0 | --- --\n");
    // Field 3 is the parameter, so a one-field block of row 0 holds the 06 of F06.
    EXPECT_EQ(BlockText(Copied(Opened(), 3, 1, 1)), "Zonatrak block: 1 row of 1 field, from the parameter\n06\n");
}

TEST(BlockText, EveryShapeOfBlockReadsBackAsItWasWritten)
{
    const SongDocument document = Opened();
    // Every first field and every width that stays within kBlockColumns, three rows each.
    for (int first = 0; first < kBlockColumns; ++first) {
        for (int columns = 1; columns <= kBlockColumns - first; ++columns) {
            const SongBlock block = Copied(document, first, columns);
            SongBlock read;
            std::string error;
            ASSERT_TRUE(ReadBlockText(BlockText(block), read, error)) << BlockText(block) << error;
            ExpectSame(read, block);
        }
    }
}

TEST(BlockText, TextAsPeopleAndOtherProgramsChangeItStillReads)
{
    const SongBlock block = Copied(Opened(), 0, 6);
    // The first text has CRLF line ends and blank lines around it. The second mixes case, tabs and
    // spaces, writes empty fields as runs of - or ., and lacks a final newline.
    const std::vector<std::string> texts = {
        "\r\n\nZonatrak block: 3 rows of 6 fields, from the note\r\nC-3 01 F06 | B-5 01\r\n--- -- C00 | --- --\r\n"
        "C#6 -- 0A0 | --- --\r\n\r\n",
        "zonatrak BLOCK:   3 rows of 6 fields,  from the NOTE\n\tc-3 01 f06\t|\tb-5 01  \n- - c00 | ... .\n"
        "c#6 .. 0a0 | - -",
    };
    for (const std::string& text : texts) {
        SongBlock read;
        std::string error;
        ASSERT_TRUE(ReadBlockText(text, read, error)) << text << error;
        ExpectSame(read, block);
    }
}

TEST(BlockText, TextThatIsNoBlockIsRefusedWithTheLineAndTheReason)
{
    const std::string title = "Zonatrak block: 1 row of 6 fields, from the note\n";
    // Each case pairs a text with part of its message; the title line states the rows, the fields
    // and the starting field, and the rows below it must agree.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "the text is empty"},
        {"https://example.org/", "no block of the pattern"},
        {"Zonatrak block: 0 rows of 6 fields, from the note\n", "line 1 does not say"},
        {"Zonatrak block: 1 row of 17 fields, from the note\nC-3", "line 1 does not say"},
        {"Zonatrak block: 1 row of 1 field, from the volume\n--", "line 1 does not say"},
        {"Zonatrak block: 2 rows of 1 field, from the note\nC-3\n", "says it has 2 rows but 1 line follows"},
        {title + "H-3 01 F06 | C-3 01", "line 2: 'H-3' is no note"},
        {title + "C-3 40 F06 | C-3 01", "line 2: '40' is no instrument"},
        {title + "C-3 01 F6 | C-3 01", "line 2: 'F6' is no effect"},
        {title + "C-3 01 F06 C-3 01", "'C-3' stands where the '|'"},
        {title + "C-3 01 F06 | C-3", "line 2: the row ends before the instrument"},
        {title + "C-3 01 F06 | C-3 01 00", "'00' follows the row's last field"},
    };
    for (const auto& [text, reason] : cases) {
        // Each refused text starts from a filled block, so the check after it shows that a refusal
        // leaves the block as it was.
        SongBlock block = Copied(Opened(), 0, 1, 1);
        const SongBlock before = block;
        std::string error;
        EXPECT_FALSE(ReadBlockText(text, block, error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << "\n" << error;
        ExpectSame(block, before);
    }
}
