// A made disk's items: read once from the program's own file, kept whole for
// the rest of the run and found by name.
#include "data/DiskItems.h"

#include "data/DiskTrailer.h"
#include "data/FailureReport.h"
#include "data/ProgramImage.h"
#include "platform/ProgramFile.h"

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> TrailerBytes;
std::vector<DiskItemView> Items;

void ReportDamage(const std::string& reason)
{
    ReportFailure(("Error: damaged disk: " + reason).c_str(), "File", 180);
}

} // namespace

void OpenOwnDiskItems()
{
    uint64_t fileSize = 0;
    if (!ProgramFileSize(fileSize)) return; // nothing to read: the built-in items serve
    uint64_t imageSize = 0;
    std::string error;
    if (!ProgramImageSize(&ReadProgramFile, fileSize, imageSize, error)) {
        ReportDamage(error);
        return;
    }
    if (imageSize == fileSize) return; // the program as built
    const uint64_t size = fileSize - imageSize;
    if (size > kLargestDiskTrailer) {
        ReportDamage("there are " + std::to_string(size) + " bytes after the program, more than any disk's items");
        return;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!ReadProgramFile(imageSize, bytes.data(), bytes.size())) {
        ReportDamage("its items cannot be read from the program's file");
        return;
    }
    if (!UseDiskItems(bytes.data(), bytes.size(), error)) ReportDamage(error);
}

bool UseDiskItems(const uint8_t* trailer, size_t size, std::string& error)
{
    std::vector<uint8_t> bytes(trailer, trailer + size);
    std::vector<DiskItemView> items;
    if (!ReadDiskTrailer(bytes.data(), bytes.size(), items, error)) return false;
    // The views point into the vector's buffer, which the move keeps.
    TrailerBytes = std::move(bytes);
    Items = std::move(items);
    return true;
}

std::optional<DataStoreItem> FindDiskItem(const char* upperName)
{
    static const unsigned char kEmpty[1] = {0};
    for (const DiskItemView& item : Items) {
        if (item.name == upperName)
            return DataStoreItem{item.name.c_str(), item.size > 0 ? item.data : kEmpty, item.size};
    }
    return std::nullopt;
}
