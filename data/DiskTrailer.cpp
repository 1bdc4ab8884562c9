// The made disk's trailer, written and read.
#include "data/DiskTrailer.h"

#include <array>
#include <cstring>

namespace {

// Precomputes one entry per byte value, each shifted eight times least significant bit first, so
// that Crc32 can process a whole byte with a single lookup.
std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Writes the most significant byte first. For example, 0x00000102 becomes 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t GetU32(const uint8_t* bytes)
{
    // Reads four bytes, so every caller checks first that four bytes remain.
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

bool IsDataName(const std::string& name)
{
    if (name.empty() || name.size() > kLongestDiskItemName) return false;
    for (char c : name) {
        // Refuses control characters, the space, lower-case letters and both slashes. Bytes above
        // '~' fail either the first test or the second, depending on whether char is signed.
        if (c <= ' ' || c > '~' || (c >= 'a' && c <= 'z') || c == '/' || c == '\\') return false;
    }
    return true;
}

// Reads the list of names and sizes from the start of `list`; the items'
// bytes follow it and must fill `list` exactly.
bool ReadItemList(const uint8_t* list, size_t size, std::vector<DiskItemView>& items, std::string& error)
{
    // Set before the checks so that every early return carries a reason. Only the more specific
    // failures overwrite it, and success clears it.
    error = "its list of items does not add up";
    if (size < 4) return false;
    const uint32_t count = GetU32(list);
    if (count > kMostDiskItems) return false;
    size_t at = 4;
    uint64_t dataSize = 0;
    std::vector<DiskItemView> found;
    for (uint32_t i = 0; i < count; ++i) {
        if (at >= size) return false;
        const size_t nameLength = list[at++];
        // Checks in subtractions, so the sum cannot overflow, that the name fits and that four
        // size bytes still follow it.
        if (nameLength > size - at || size - at - nameLength < 4) return false;
        DiskItemView item{std::string(reinterpret_cast<const char*>(list + at), nameLength), nullptr, 0};
        at += nameLength;
        item.size = GetU32(list + at);
        at += 4;
        if (!IsDataName(item.name)) {
            error = "an item's name is not a data name";
            return false;
        }
        for (const DiskItemView& other : found) {
            if (other.name == item.name) {
                error = "the item " + item.name + " is there twice";
                return false;
            }
        }
        // A 64-bit sum, so 32 sizes near 4 GiB each cannot wrap around and pass the check below.
        dataSize += item.size;
        found.push_back(std::move(item));
    }
    // The bytes must fill the rest exactly. For one item "A" of 3 bytes, the list takes 4 + 1 + 1
    // + 4 = 10 bytes, and only a size of 13 passes.
    if (dataSize != size - at) return false;
    for (DiskItemView& item : found) {
        // Pointers are set only after the total is known to fit, in the order of the list.
        item.data = list + at;
        at += item.size;
    }
    // Items are replaced only on success. A failure leaves the caller's vector as ReadDiskTrailer
    // cleared it.
    items = std::move(found);
    error.clear();
    return true;
}

} // namespace

uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc)
{
    static const std::array<uint32_t, 256> table = MakeCrcTable();
    // Inverting on entry and on exit lets a CRC continue: Crc32(b, m, Crc32(a, n)) gives the CRC
    // of a followed by b.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool WriteDiskTrailer(const std::vector<DiskItem>& items, std::vector<uint8_t>& trailer, std::string& error)
{
    trailer.clear();
    if (items.size() > kMostDiskItems) {
        error = "a disk carries at most " + std::to_string(kMostDiskItems) + " items";
        return false;
    }
    // The header, the count and the CRC make 24 bytes even for an empty list.
    uint64_t length = kDiskTrailerHeaderSize + 4 + 4;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!IsDataName(items[i].name)) {
            error = "'" + items[i].name + "' is not a data name";
            return false;
        }
        for (size_t k = 0; k < i; ++k) {
            if (items[k].name == items[i].name) {
                error = "the item " + items[i].name + " is given twice";
                return false;
            }
        }
        // Each name's length, checked against 32 above, fits the one length byte written below.
        length += 1 + items[i].name.size() + 4 + items[i].bytes.size();
    }
    if (length > kLargestDiskTrailer) {
        error = "the items take more than " + std::to_string(kLargestDiskTrailer >> 20) + " MB";
        return false;
    }
    trailer.reserve(static_cast<size_t>(length));
    trailer.insert(trailer.end(), kDiskTrailerMagic, kDiskTrailerMagic + sizeof kDiskTrailerMagic);
    PutU32(trailer, kDiskTrailerVersion);
    // This fits 32 bits because it was checked against kLargestDiskTrailer.
    PutU32(trailer, static_cast<uint32_t>(length));
    PutU32(trailer, static_cast<uint32_t>(items.size()));
    for (const DiskItem& item : items) {
        trailer.push_back(static_cast<uint8_t>(item.name.size()));
        trailer.insert(trailer.end(), item.name.begin(), item.name.end());
        PutU32(trailer, static_cast<uint32_t>(item.bytes.size()));
    }
    for (const DiskItem& item : items) trailer.insert(trailer.end(), item.bytes.begin(), item.bytes.end());
    // The CRC is computed last, over every byte before it, so the trailer's length counts these
    // four bytes.
    PutU32(trailer, Crc32(trailer.data(), trailer.size()));
    return true;
}

bool ReadDiskTrailer(const uint8_t* bytes, size_t size, std::vector<DiskItemView>& items, std::string& error)
{
    items.clear();
    // Sixteen bytes are needed before the magic is compared and the version and length at offsets
    // 8 and 12 are read.
    if (size < kDiskTrailerHeaderSize || std::memcmp(bytes, kDiskTrailerMagic, sizeof kDiskTrailerMagic) != 0) {
        error = "there are " + std::to_string(size) + " bytes after the program that are no disk's items";
        return false;
    }
    const uint32_t version = GetU32(bytes + 8);
    if (version != kDiskTrailerVersion) {
        error = "its items were made by a newer version (format " + std::to_string(version) + "; this one reads " +
                std::to_string(kDiskTrailerVersion) + ")";
        return false;
    }
    const uint32_t length = GetU32(bytes + 12);
    if (length > size) {
        error = "its items are cut short (" + std::to_string(size) + " of " + std::to_string(length) + " bytes)";
        return false;
    }
    if (length < size) {
        error = "there are " + std::to_string(size - length) + " unknown bytes after its items";
        return false;
    }
    // At least 24 bytes are required so that the CRC position and the item count both lie inside.
    if (length < kDiskTrailerHeaderSize + 8 || Crc32(bytes, length - 4) != GetU32(bytes + length - 4)) {
        error = "its items have been changed (their checksum does not match)";
        return false;
    }
    // Passes only the list and the items' bytes, without the header or the CRC.
    if (!ReadItemList(bytes + kDiskTrailerHeaderSize, length - kDiskTrailerHeaderSize - 4, items, error)) {
        error = "its items are damaged: " + error;
        return false;
    }
    return true;
}
