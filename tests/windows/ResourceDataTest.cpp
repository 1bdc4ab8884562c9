// Data items on Windows: the executable's resources of type "DATA", and the
// loose files that stand in for an item the executable lacks.
#include "data/DataFile.h"
#include "platform/DataStore.h"

#include "tests/support/RecordingPrompt.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Sizes the string from GetSize, then reads that many 1-byte elements into it.
std::string ReadAll(DataFile& file)
{
    std::string text(file.GetSize(), '\0');
    file.Read(text.data(), 1, file.GetSize());
    return text;
}

TEST(ResourceData, ItemIsTheResourceUsedInPlace)
{
    // A null module searches the running executable; Windows matches string resource names without
    // regard to case, which is why opening "Hello.txt" below finds it.
    HRSRC resource = FindResourceA(nullptr, "HELLO.TXT", "DATA");
    ASSERT_NE(resource, nullptr);
    const void* memory = LockResource(LoadResource(nullptr, resource));
    DataFile file;
    file.Open("Hello.txt", "r0");
    // The item's data is the locked resource memory itself, not a copy.
    EXPECT_EQ(file.GetData(), memory);
    EXPECT_EQ(file.GetSize(), SizeofResource(nullptr, resource));
    EXPECT_EQ(ReadAll(file), "Hello, data!");
    file.Close();
    // The memory still reads the same after Close.
    EXPECT_EQ(std::string(static_cast<const char*>(memory), 12), "Hello, data!"); // never freed
}

TEST(ResourceData, MissingResourceFallsBackToTheLooseFileInData)
{
    TempFolder folder;
    RecordingPrompt prompt;
    folder.Write("Data/LOOSE.BIN", "from the Data folder");
    // The executable has no such item, so Open must find the file under Data in the temporary
    // folder.
    ASSERT_FALSE(FindStoredItem("LOOSE.BIN").has_value());
    DataFile file;
    file.Open("loose.bin", "r1");
    EXPECT_EQ(ReadAll(file), "from the Data folder");
    EXPECT_TRUE(RecordingPrompt::Texts().empty());
}

TEST(ResourceData, EmptyResourceOpensWithoutAReport)
{
    TempFolder folder;
    RecordingPrompt prompt;
    DataFile file;
    file.Open("empty.bin", "r0");
    EXPECT_EQ(file.GetSize(), 0u);
    char byte = 'x';
    // Reading from an empty item gives 0 elements, and neither opening it nor reading it raises a
    // prompt.
    EXPECT_EQ(file.Read(&byte, 1, 1), 0u);
    EXPECT_TRUE(RecordingPrompt::Texts().empty());
}

} // namespace
