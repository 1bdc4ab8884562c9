// The program's own file on Windows: read back through the platform, its PE
// headers end where the file does, so a program as built carries no items
// and reports nothing.
#include "data/DiskItems.h"
#include "data/ProgramImage.h"
#include "platform/ProgramFile.h"
#include "tests/support/RecordingPrompt.h"

#include <gtest/gtest.h>

TEST(WindowsProgramFile, AProgramAsBuiltEndsWhereItsFileDoesAndCarriesNoItems)
{
    uint64_t size = 0;
    ASSERT_TRUE(ProgramFileSize(size));
    char magic[2] = {};
    ASSERT_TRUE(ReadProgramFile(0, magic, sizeof magic));
    EXPECT_EQ(std::string(magic, 2), "MZ");
    EXPECT_FALSE(ReadProgramFile(size - 1, magic, 2)); // past the end

    uint64_t imageSize = 0;
    std::string error;
    ASSERT_TRUE(ProgramImageSize(&ReadProgramFile, size, imageSize, error)) << error;
    EXPECT_EQ(imageSize, size);

    RecordingPrompt prompt;
    OpenOwnDiskItems();
    EXPECT_TRUE(RecordingPrompt::Texts().empty());
    EXPECT_FALSE(FindDiskItem("TEXTS.TXT"));
}
