// Any bytes after a program's own, read as a made disk's items, stay inside
// the bytes: the end of the program found from its headers, the trailer
// read, its items looked up by name, and the bytes read as the texts item.
#include "data/DataFile.h"
#include "data/DiskItems.h"
#include "data/DiskTrailer.h"
#include "data/ProgramImage.h"
#include "data/ScreenTexts.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ReadFileBytes read = [data, size](uint64_t offset, void* buffer, size_t count) {
        if (offset > size || count > size - offset) return false;
        if (count > 0) std::memcpy(buffer, data + offset, count);
        return true;
    };
    uint64_t imageSize = 0;
    std::string error;
    if (ProgramImageSize(read, size, imageSize, error) && imageSize > size) __builtin_trap();

    std::vector<DiskItemView> items;
    if (ReadDiskTrailer(data, size, items, error)) {
        for (const DiskItemView& item : items) {
            if (item.data < data || item.data + item.size > data + size) __builtin_trap();
        }
    }
    if (UseDiskItems(data, size, error)) {
        for (const DiskItemView& item : items) {
            DataFile file;
            file.Open(item.name.c_str(), "r0");
            if (file.GetSize() != item.size) __builtin_trap();
        }
    }
    ScreenTexts texts;
    ParseScreenTexts(std::string(reinterpret_cast<const char*>(data), size), texts);
    return 0;
}
