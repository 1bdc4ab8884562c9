// A made disk's items after the program's own bytes: the trailer written and
// read back, every way it can be damaged refused with its reason, the end of
// an executable as built found, and the items found before the built-in
// ones.
#include "data/DiskTrailer.h"
#include "data/DataFile.h"
#include "data/DiskItems.h"
#include "data/ProgramImage.h"
#include "platform/ProgramFile.h"
#include "tests/support/RecordingPrompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The bytes of the text, without a terminator.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// If writing fails, the expectation reports the error, and the test goes on with whatever the
// trailer holds.
std::vector<uint8_t> Trailer(const std::vector<DiskItem>& items)
{
    std::vector<uint8_t> trailer;
    std::string error;
    EXPECT_TRUE(WriteDiskTrailer(items, trailer, error)) << error;
    return trailer;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // Writes the value big-endian, most significant byte first.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The checksum made right again after a change, as a crafted file would.
void Reseal(std::vector<uint8_t>& trailer)
{
    // The last four bytes hold the CRC-32 of everything before them. Resealing lets a damaged
    // field get past the checksum and reach the checks that follow it.
    PutU32(trailer, trailer.size() - 4, Crc32(trailer.data(), trailer.size() - 4));
}

// Three upper-case items, the second one empty.
const std::vector<DiskItem> kItems = {{"1.ZLK", Bytes("song")}, {"2.ZLK", {}}, {"TEXTS.TXT", Bytes("[MenuLines]\n")}};

TEST(DiskTrailer, ItemsReadBackAsWrittenEmptyOnesIncluded)
{
    const std::vector<uint8_t> trailer = Trailer(kItems);
    std::vector<DiskItemView> items;
    std::string error;
    ASSERT_TRUE(ReadDiskTrailer(trailer.data(), trailer.size(), items, error)) << error;
    ASSERT_EQ(items.size(), kItems.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, kItems[i].name);
        EXPECT_EQ(std::vector<uint8_t>(items[i].data, items[i].data + items[i].size), kItems[i].bytes);
    }
    EXPECT_EQ(std::memcmp(trailer.data(), "ZTDISK\x1A\n", 8), 0);
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u); // the standard check value
}

TEST(DiskTrailer, DamageIsRefusedWithItsReason)
{
    // The undamaged trailer of these items is 74 bytes, as the cut-short reason shows: 74 − 7 =
    // 67.
    const std::vector<uint8_t> sound = Trailer(kItems);
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
        const char* reason;
    };
    // clang-format off
    const Case cases[] = {
        {"cut short", [](std::vector<uint8_t>& t) { t.erase(t.end() - 7, t.end()); }, "cut short (67 of 74 bytes)"},
        {"bytes after it", [](std::vector<uint8_t>& t) { t.push_back(0); }, "1 unknown bytes after its items"},
        {"a byte changed", [](std::vector<uint8_t>& t) { t[40] ^= 1; }, "changed (their checksum does not match)"},
        {"the checksum changed", [](std::vector<uint8_t>& t) { t.back() ^= 1; }, "their checksum does not match"},
        {"a newer version", [](std::vector<uint8_t>& t) { PutU32(t, 8, 2); }, "made by a newer version (format 2"},
        {"no magic", [](std::vector<uint8_t>& t) { t[0] = 'X'; }, "74 bytes after the program that are no disk's items"},
        {"too few bytes", [](std::vector<uint8_t>& t) { t.resize(5); }, "5 bytes after the program"},
        {"an item's size too large", [](std::vector<uint8_t>& t) { PutU32(t, 26, 5); Reseal(t); }, "does not add up"},
        {"more items listed", [](std::vector<uint8_t>& t) { PutU32(t, 16, 4); Reseal(t); }, "does not add up"},
        {"a lower-case name", [](std::vector<uint8_t>& t) { t[21] = 'z'; Reseal(t); }, "not a data name"},
        {"a name twice", [](std::vector<uint8_t>& t) { t[31] = '1'; Reseal(t); }, "1.ZLK is there twice"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<uint8_t> trailer = sound;
        c.damage(trailer);
        std::vector<DiskItemView> items;
        std::string error;
        EXPECT_FALSE(ReadDiskTrailer(trailer.data(), trailer.size(), items, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // Whatever the reason, a refused trailer yields no items.
        EXPECT_TRUE(items.empty()) << c.what;
    }
}

TEST(DiskTrailer, WriterRefusesWhatTheReaderWouldRefuse)
{
    // A lower-case name, an empty name, a slash, a repeated name, and one item more than
    // kMostDiskItems.
    const std::vector<std::vector<DiskItem>> refused = {
        {{"pic1.iff", {}}},
        {{"", {}}},
        {{"A/B", {}}},
        {{"0.ZLK", {}}, {"0.ZLK", {}}},
        {std::vector<DiskItem>(kMostDiskItems + 1, DiskItem{"X", {}})},
    };
    for (const auto& items : refused) {
        std::vector<uint8_t> trailer;
        std::string error;
        // The first item's name labels the failing case.
        EXPECT_FALSE(WriteDiskTrailer(items, trailer, error)) << items.front().name;
        EXPECT_FALSE(error.empty());
    }
}

// The test program's own file (ELF, or PE under Wine), as the platform reads it.
std::vector<uint8_t> OwnExecutable()
{
    uint64_t size = 0;
    std::vector<uint8_t> bytes;
    // If the size cannot be learned, bytes stays empty; a failed read clears it. Either way the
    // size assertion in the caller fails.
    if (ProgramFileSize(size)) bytes.resize(static_cast<size_t>(size));
    if (!ReadProgramFile(0, bytes.data(), bytes.size())) bytes.clear();
    return bytes;
}

bool ImageSize(const std::vector<uint8_t>& file, uint64_t& size, std::string& error)
{
    const ReadFileBytes read = [&file](uint64_t offset, void* buffer, size_t count) {
        // The range is checked as count > size − offset, after offset ≤ size, so offset + count is
        // never formed and cannot wrap.
        if (offset > file.size() || count > file.size() - offset) return false;
        std::memcpy(buffer, file.data() + offset, count);
        return true;
    };
    return ProgramImageSize(read, file.size(), size, error);
}

TEST(ProgramImage, AnExecutableEndsWhereItsOwnBytesDoWhateverFollows)
{
    std::vector<uint8_t> program = OwnExecutable();
    ASSERT_GT(program.size(), 4096u);
    uint64_t size = 0;
    std::string error;
    ASSERT_TRUE(ImageSize(program, size, error)) << error;
    // A program as built ends exactly where its file does.
    EXPECT_EQ(size, program.size());
    const size_t built = program.size();
    program.insert(program.end(), 1000, 0x5A);
    ASSERT_TRUE(ImageSize(program, size, error)) << error;
    // The 1000 bytes appended after it do not count toward its size.
    EXPECT_EQ(size, built);

    program.resize(built / 2); // the headers or sections at its end are gone
    EXPECT_FALSE(ImageSize(program, size, error));
    // The error names the executable format that was cut.
    EXPECT_TRUE(error.find("ELF") != std::string::npos || error.find("PE") != std::string::npos) << error;

    // Anything else (a page's inlined items) is all items.
    const std::vector<uint8_t> items = Trailer(kItems);
    ASSERT_TRUE(ImageSize(items, size, error));
    // A buffer that is no executable is accepted with size 0, so all of it counts as items.
    EXPECT_EQ(size, 0u);
}

TEST(DiskItems, AProgramAsBuiltCarriesNoneAndReportsNothing)
{
    RecordingPrompt prompt;
    // Opening the items of the test program finds none and reports nothing.
    OpenOwnDiskItems();
    EXPECT_TRUE(RecordingPrompt::Texts().empty());
    EXPECT_FALSE(FindDiskItem("HELLO.TXT"));
}

TEST(DiskItems, TakeThePlaceOfBuiltInItemsOfTheSameName)
{
    const std::vector<uint8_t> trailer = Trailer({{"HELLO.TXT", Bytes("Hello, disk!")}, {"NEW.BIN", {}}});
    std::string error;
    // Installed disk items are searched before built-in ones, under any spelling of the name.
    ASSERT_TRUE(UseDiskItems(trailer.data(), trailer.size(), error)) << error;
    DataFile hello, added, builtIn;
    hello.Open("hello.txt", "r0");
    added.Open("new.bin", "r0");
    builtIn.Open("EMPTY.BIN", "r0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hello.GetData()), hello.GetSize()), "Hello, disk!");
    EXPECT_EQ(added.GetSize(), 0u);
    EXPECT_NE(added.GetData(), nullptr);
    EXPECT_NE(builtIn.GetData(), nullptr); // from the built-in store

    // Damaged items are refused and the ones in use stay.
    std::vector<uint8_t> damaged = trailer;
    // One byte fewer breaks the trailer. The refusal keeps the items already in use.
    damaged.pop_back();
    EXPECT_FALSE(UseDiskItems(damaged.data(), damaged.size(), error));
    ASSERT_TRUE(FindDiskItem("HELLO.TXT"));
    // A null buffer of length 0 is refused.
    ASSERT_TRUE(UseDiskItems(nullptr, 0, error) == false);
    const std::vector<uint8_t> none = Trailer({});
    // An empty trailer is accepted and replaces the previous items, so HELLO.TXT is no longer a
    // disk item.
    ASSERT_TRUE(UseDiskItems(none.data(), none.size(), error));
    EXPECT_FALSE(FindDiskItem("HELLO.TXT"));
}

} // namespace
