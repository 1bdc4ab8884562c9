// The items of a made disk, appended to the bytes of the program as built:
// a header (a magic, the version, the trailer's whole length), the list of
// the items' names and sizes, the items' bytes in that order, and a CRC-32
// over everything before it.  All numbers are big-endian, as in the song
// files.  Pure functions over bytes; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kDiskTrailerMagic[8] = {'Z', 'T', 'D', 'I', 'S', 'K', '\x1A', '\n'};
inline constexpr uint32_t kDiskTrailerVersion = 1;
inline constexpr size_t kDiskTrailerHeaderSize = 16; // magic, version, length
inline constexpr size_t kMostDiskItems = 32;
inline constexpr size_t kLongestDiskItemName = 32;
// Far above nine songs, a few pictures and the texts; keeps a file that only
// claims to be a disk from being read whole.
inline constexpr uint32_t kLargestDiskTrailer = 64u << 20;

// An item as the writer takes it.
struct DiskItem {
    std::string name; // upper-case data name, such as "PIC1.IFF"
    std::vector<uint8_t> bytes;
};

// An item as the reader finds it: its bytes stay in the trailer read.
struct DiskItemView {
    std::string name;
    const uint8_t* data; // never null, even for an empty item
    uint32_t size;
};

// The trailer holding these items in this order.  Names must be upper-case
// data names of 1..kLongestDiskItemName printable characters, each once, and
// at most kMostDiskItems of them; anything else is refused with the reason.
bool WriteDiskTrailer(const std::vector<DiskItem>& items, std::vector<uint8_t>& trailer, std::string& error);

// Reads the bytes that follow the program's own (bytes .. bytes + size,
// which must be one whole trailer) into items pointing into them.  False
// with the reason when they are not sound: no magic, a newer version, cut
// short, bytes after the trailer, a checksum that does not match, a list
// that does not add up.  Never reads outside bytes .. bytes + size.
bool ReadDiskTrailer(const uint8_t* bytes, size_t size, std::vector<DiskItemView>& items, std::string& error);

// CRC-32 (the polynomial of zip and PNG) of size bytes, continuing from crc.
uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0);
