// Data items by name: the executable's store, then loose files.
#include "data/DataFile.h"

#include "data/DiskItems.h"
#include "data/FailureReport.h"
#include "platform/DataStore.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int kPathBufferSize = 128;
constexpr size_t kLongestName = 119; // "../Data/" + NAME + terminator fills the path buffer
constexpr const char* kFolders[] = {"", "Data/", "../Data/"};

// Reads a whole loose file into a zero-filled buffer of its length.
// Returns false when the file cannot be opened or measured; a short read is
// not a failure (the unread tail stays 0).
bool ReadLooseFile(const char* path, uint8_t*& data, uint32_t& size, bool& outOfMemory)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    long start = std::ftell(file);
    long length = -1;
    if (start >= 0 && std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    // A directory or a stream opens but has no sensible length: not an item.
    if (length < 0 || length > INT32_MAX || std::fseek(file, start, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    uint8_t* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(length) + 1]();
    if (!buffer) {
        std::fclose(file);
        outOfMemory = true;
        return false;
    }
    if (length > 0) (void)std::fread(buffer, static_cast<size_t>(length), 1, file);
    std::fclose(file);
    data = buffer;
    size = static_cast<uint32_t>(length);
    return true;
}

} // namespace

void DataFile::Open(const char* name, const char* /*mode*/)
{
    std::string upper(name ? name : "");
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }

    // A made disk's own items first: they take the place of built-in ones.
    std::optional<DataStoreItem> item = FindDiskItem(upper.c_str());
    if (!item) item = FindStoredItem(upper.c_str());
    if (item) {
        Data = item->data;
        Size = item->size;
        FromResource = 1;
        SetPosition(0);
        return;
    }

    char path[kPathBufferSize];
    for (const char* folder : kFolders) {
        if (upper.size() > kLongestName) break; // too long for the path buffer: found nowhere
        std::snprintf(path, sizeof path, "%s%s", folder, upper.c_str());
        uint8_t* buffer = nullptr;
        uint32_t size = 0;
        bool outOfMemory = false;
        if (ReadLooseFile(path, buffer, size, outOfMemory)) {
            Data = buffer;
            Size = size;
            FromResource = 0;
            SetPosition(0);
            return;
        }
        if (outOfMemory) {
            ReportFailure(("Error: out of memory for " + upper).c_str(), "File", 160);
            return;
        }
    }
    ReportFailure(upper.c_str(), "File", 166);
}

void DataFile::SetPosition(int64_t position)
{
    Cursor = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(Data) + static_cast<uintptr_t>(position));
    Remaining = static_cast<int32_t>(static_cast<int64_t>(Size) - position);
}

int64_t DataFile::Position() const
{
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(Cursor) - reinterpret_cast<uintptr_t>(Data));
}

int32_t DataFile::Tell() const
{
    return static_cast<int32_t>(Position());
}

uint32_t DataFile::Read(void* buffer, uint32_t itemSize, uint32_t count)
{
    if (itemSize == 0) return 0;
    // The full position, not Tell's 32 bits: seeks from the cursor can carry
    // it past 2^31, where the truncated value could look in range.
    const int64_t position = Position();
    if (position < 0 || position > static_cast<int64_t>(Size) || Remaining <= 0) return 0;
    uint64_t wanted = static_cast<uint64_t>(itemSize) * count;
    uint32_t n =
        wanted < static_cast<uint64_t>(Remaining) ? static_cast<uint32_t>(wanted) : static_cast<uint32_t>(Remaining);
    if (n > 0) std::memcpy(buffer, Cursor, n);
    Cursor += n;
    Remaining -= static_cast<int32_t>(n);
    return n / itemSize;
}

void DataFile::Seek(int32_t offset, int32_t origin)
{
    switch (origin) {
    case 0: SetPosition(offset); break;
    case 1: SetPosition(Position() + offset); break;
    case 2: SetPosition(static_cast<int64_t>(Size) + offset); break;
    default: break;
    }
}

void DataFile::Close()
{
    if (FromResource == 0 && Data) delete[] Data;
    Cursor = nullptr;
    Data = nullptr;
    Remaining = 0;
    Size = 0;
    FromResource = 0;
}
