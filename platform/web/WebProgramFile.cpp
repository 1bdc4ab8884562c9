// The program's own file in a page: a made disk's page holds its items
// inlined and copies them in here before the program starts (zt_disk_items);
// the web edition's own page gives none.  One instance, one thread.
#include "platform/ProgramFile.h"

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> DiskItems;

} // namespace

// Room for the page's items, size bytes; the page writes them at the address
// returned before it calls anything else.
extern "C" __attribute__((export_name("zt_disk_items"))) uint8_t* DiskItemsBuffer(uint32_t size)
{
    DiskItems.assign(size, 0);
    return DiskItems.data();
}

bool ProgramFileSize(uint64_t& size)
{
    if (DiskItems.empty()) return false;
    size = DiskItems.size();
    return true;
}

bool ReadProgramFile(uint64_t offset, void* buffer, size_t size)
{
    if (offset > DiskItems.size() || size > DiskItems.size() - offset) return false;
    if (size > 0) std::memcpy(buffer, DiskItems.data() + offset, size);
    return true;
}
