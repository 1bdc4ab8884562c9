/*
 * Checks how DataFile opens a named item and reads it. A built-in stored item is found under any
 * spelling of its name and is used in place. Otherwise, loose files are searched under the
 * upper-case name, first in the current folder, then in its Data folder, then in the parent's Data
 * folder. A missing item is reported once and left empty. Seek and Tell move a signed position
 * freely, while Read copies only bytes inside the item and counts only whole items.
 */
#include "data/DataFile.h"

#include "tests/support/RecordingPrompt.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string ReadAll(DataFile& file)
{
    // The string is sized from GetSize and filled with one-byte items, so an empty item gives an
    // empty string.
    std::string text(file.GetSize(), '\0');
    file.Read(text.data(), 1, file.GetSize());
    return text;
}

TEST(DataFileTest, FindsStoredItemsWhateverTheCaseOfTheName)
{
    DataFile lower, upper;
    lower.Open("hello.txt", "r0");
    upper.Open("HELLO.TXT", "r1");
    EXPECT_EQ(lower.GetData(), upper.GetData()); // used in place, not copied
    EXPECT_EQ(ReadAll(lower), "Hello, data!");
}

TEST(DataFileTest, StoredItemComesBeforeLooseFiles)
{
    TempFolder folder;
    folder.Write("HELLO.TXT", "loose");
    DataFile file;
    // The stored item wins, even though a loose file of that name lies in the current folder.
    file.Open("Hello.txt", "r0");
    EXPECT_EQ(ReadAll(file), "Hello, data!");
}

TEST(DataFileTest, LooseFilesAreSearchedInOrderUnderTheUpperCaseName)
{
    struct Case {
        const char* files[3]; // contents of work/ITEM.BIN, work/Data/ITEM.BIN, Data/ITEM.BIN ("" = absent)
        const char* expected;
    };
    const Case cases[] = {
        {{"here", "data", "parent"}, "here"},
        {{"", "data", "parent"}, "data"},
        {{"", "", "parent"}, "parent"},
    };
    const char* paths[] = {"work/ITEM.BIN", "work/Data/ITEM.BIN", "Data/ITEM.BIN"};
    for (const Case& c : cases) {
        TempFolder folder;
        for (int i = 0; i < 3; ++i) {
            // An empty string marks a file as absent, so only the listed files are written.
            if (*c.files[i]) folder.Write(paths[i], c.files[i]);
        }
        // Where file names ignore case no other spelling can be told apart.
        folder.Write("case/PROBE", "");
        // The decoy holds text that no case expects, so reading it would fail the check.
        if (!std::filesystem::exists(folder.Root() / "case/probe"))
            folder.Write("work/item.bin", "lower-case spelling is never tried");
        std::filesystem::create_directories(folder.Root() / "work");
        // Relative lookups now start in work, so its parent is the temporary folder.
        std::filesystem::current_path(folder.Root() / "work");
        DataFile file;
        file.Open("item.bin", "r0");
        EXPECT_EQ(ReadAll(file), c.expected);
    }
}

TEST(DataFileTest, MissingItemReportsItsUpperCaseNameAndStaysEmpty)
{
    TempFolder folder;
    RecordingPrompt prompt;
    DataFile file;
    file.Open("Pic1.iff", "r1");
    ASSERT_EQ(RecordingPrompt::Texts().size(), 1u);
    // Both the report and the debug.log line carry the upper-case name.
    EXPECT_EQ(RecordingPrompt::Texts()[0], BoxText("PIC1.IFF", "File", 166));
    EXPECT_EQ(folder.ReadText("debug.log"), "ASSERT: PIC1.IFF File 166\n");
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.GetData(), nullptr);
    char byte = 'x';
    EXPECT_EQ(file.Read(&byte, 1, 1), 0u);
    // A failed read leaves the buffer untouched.
    EXPECT_EQ(byte, 'x');
}

TEST(DataFileTest, NameTooLongForThePathBufferIsNotFound)
{
    TempFolder folder;
    RecordingPrompt prompt;
    // A 119-character name is found in Data. A 120-character name is not found, even though a file
    // of that name exists in the folder.
    const std::string fits(119, 'A'), tooLong(120, 'B');
    folder.Write("Data/" + fits, "ok");
    folder.Write(tooLong, "never opened");
    DataFile found, missing;
    found.Open(fits.c_str(), "r0");
    missing.Open(tooLong.c_str(), "r0");
    EXPECT_EQ(ReadAll(found), "ok");
    ASSERT_EQ(RecordingPrompt::Texts().size(), 1u);
    EXPECT_EQ(RecordingPrompt::Texts()[0], BoxText(tooLong, "File", 166));
    EXPECT_EQ(missing.GetSize(), 0u);
}

TEST(DataFileTest, EmptyItemOpensWithoutReportAndReadsNothing)
{
    TempFolder folder;
    RecordingPrompt prompt;
    folder.Write("ZERO.BIN", "");
    // This covers a built-in empty item and an empty loose file. Unlike a missing item, both give
    // a non-null data pointer with size 0.
    for (const char* name : {"empty.bin", "zero.bin"}) {
        DataFile file;
        file.Open(name, "r0");
        char buffer[4];
        EXPECT_EQ(file.GetSize(), 0u);
        EXPECT_NE(file.GetData(), nullptr);
        EXPECT_EQ(file.Read(buffer, 1, 4), 0u);
    }
    EXPECT_TRUE(RecordingPrompt::Texts().empty());
}

TEST(DataFileTest, ReadCopiesAPartialLastItemButDoesNotCountIt)
{
    DataFile file;
    file.Open("HELLO.TXT", "r0"); // 12 bytes
    // Origin 2 counts from the end, so 12 − 3 = 9. One item of 4 bytes has only "ta!" left: those
    // 3 bytes are copied, the fourth buffer byte stays '.', the count is 0, and the position still
    // moves to 12.
    file.Seek(-3, 2);
    char buffer[4] = {'.', '.', '.', '.'};
    EXPECT_EQ(file.Read(buffer, 4, 1), 0u);
    EXPECT_EQ(std::string(buffer, 4), "ta!.");
    EXPECT_EQ(file.Tell(), 12);
    EXPECT_EQ(file.Read(buffer, 1, 1), 0u);

    file.Seek(0, 0);
    // Two items of 2 bytes each fit, so the count is 2.
    EXPECT_EQ(file.Read(buffer, 2, 2), 2u);
    EXPECT_EQ(std::string(buffer, 4), "Hell");
}

TEST(DataFileTest, SeekAcceptsAnyTargetAndReadCopiesOnlyInsideTheItem)
{
    struct Case {
        int32_t offset, origin;
        int32_t tell;      // position after the seek from position 5
        uint32_t readable; // bytes a read of 20 then copies
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 0, 12},  {4, 1, 9, 3},     {-2, 2, 10, 2},  {20, 1, 25, 0},
        {-6, 0, -6, 0}, {-20, 1, -15, 0}, {3, 2, 15, 0},   {7, 9, 5, 7}, // origin 9 changes nothing
        {12, 0, 12, 0}, {-12, 2, 0, 12},
    };
    // clang-format on
    for (const Case& c : cases) {
        DataFile file;
        file.Open("HELLO.TXT", "r0");
        file.Seek(5, 0);
        file.Seek(c.offset, c.origin);
        // Origin 0 sets the position, 1 adds to it and 2 adds to the size. For example, {-2, 2}
        // gives 12 − 2 = 10, so 2 bytes remain to read.
        EXPECT_EQ(file.Tell(), c.tell) << c.offset << "/" << c.origin;
        char buffer[20];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(file.Read(buffer, 1, 20), c.readable);
        if (c.readable == 0) {
            EXPECT_EQ(buffer[0], '#');
        }
    }
}

TEST(DataFileTest, SeekBackIntoRangeReadsAgain)
{
    DataFile file;
    file.Open("HELLO.TXT", "r0");
    // A negative position is kept as it is, and reading there copies nothing.
    file.Seek(-4, 0);
    char buffer[5] = {};
    EXPECT_EQ(file.Read(buffer, 1, 5), 0u);
    file.Seek(4, 1);
    // Four bytes forward from −4 brings the position back to 0, so the item reads again.
    EXPECT_EQ(file.Read(buffer, 1, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "Hello");
}

// Seeks from the cursor can carry the position past 32 bits, where Tell's
// truncated value falls back into the item; reads must still see it is out.
TEST(DataFileTest, PositionBeyondThirtyTwoBitsReadsNothingUntilSeekedBack)
{
    DataFile file;
    file.Open("HELLO.TXT", "r0");
    file.Seek(INT32_MAX, 0);
    file.Seek(INT32_MAX, 1);
    file.Seek(2, 1); // 2^32: Tell shows 0
    EXPECT_EQ(file.Tell(), 0);
    char buffer[5] = {'#', '#', '#', '#', '#'};
    EXPECT_EQ(file.Read(buffer, 1, 5), 0u);
    EXPECT_EQ(buffer[0], '#');

    // Undoes the three seeks above, returning to position 0.
    file.Seek(-INT32_MAX, 1);
    file.Seek(-INT32_MAX, 1);
    file.Seek(-2, 1);
    EXPECT_EQ(file.Read(buffer, 1, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "Hello");
}

TEST(DataFileTest, ReadOfMoreThanFourGigabytesIsHeldToWhatRemains)
{
    DataFile file;
    file.Open("HELLO.TXT", "r0");
    char buffer[12] = {};
    EXPECT_EQ(file.Read(buffer, 0x10000, 0x10000), 0u); // 2^32 bytes asked: the 12 there are copied
    EXPECT_EQ(file.Tell(), 12);
    EXPECT_EQ(std::string(buffer, 5), "Hello");
}

TEST(DataFileTest, CloseTwiceAndDestroyAfterCloseAreHarmless)
{
    TempFolder folder;
    folder.Write("LOOSE.BIN", "abc");
    DataFile file;
    file.Open("loose.bin", "r0");
    EXPECT_EQ(file.GetSize(), 3u);
    // A second Close is harmless, and the file afterwards reports size 0 and no data.
    file.Close();
    file.Close();
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.GetData(), nullptr);
}

} // namespace
