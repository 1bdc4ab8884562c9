// The end of an ELF or PE executable's own bytes.  Only the headers are
// read, through the caller's callback, and every offset is checked against
// the file's size before anything is read at it.
#include "data/ProgramImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// More section or program headers than any linker writes for us; keeps a
// damaged header from asking for megabytes.
constexpr uint32_t kMostHeaders = 4096;

uint64_t Little(const uint8_t* bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// offset + size of an entry, which a damaged header can make overflow:
// then past any file.
uint64_t EndOf(uint64_t offset, uint64_t size)
{
    return offset + size < offset ? UINT64_MAX : offset + size;
}

uint64_t Big(const uint8_t* bytes, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// The bytes [offset, offset + size) of the file, when they are all in it.
bool ReadRange(const ReadFileBytes& read, uint64_t fileSize, uint64_t offset, uint64_t size, std::vector<uint8_t>& out)
{
    if (offset > fileSize || size > fileSize - offset || size > (uint64_t{kMostHeaders} << 8)) return false;
    out.resize(static_cast<size_t>(size));
    return size == 0 || read(offset, out.data(), out.size());
}

bool ElfImageSize(const ReadFileBytes& read, uint64_t fileSize, const uint8_t* ident, uint64_t& end, std::string& error)
{
    const bool wide = ident[4] == 2;
    const bool big = ident[5] == 2;
    auto number = [big](const uint8_t* bytes, int count) { return big ? Big(bytes, count) : Little(bytes, count); };
    std::vector<uint8_t> header;
    if (!ReadRange(read, fileSize, 0, wide ? 64 : 52, header)) {
        error = "its ELF header is cut short";
        return false;
    }
    const uint8_t* h = header.data();
    const uint64_t phoff = wide ? number(h + 32, 8) : number(h + 28, 4);
    const uint64_t shoff = wide ? number(h + 40, 8) : number(h + 32, 4);
    const uint32_t phentsize = static_cast<uint32_t>(number(h + (wide ? 54 : 42), 2));
    const uint32_t phnum = static_cast<uint32_t>(number(h + (wide ? 56 : 44), 2));
    const uint32_t shentsize = static_cast<uint32_t>(number(h + (wide ? 58 : 46), 2));
    const uint32_t shnum = static_cast<uint32_t>(number(h + (wide ? 60 : 48), 2));
    end = header.size();

    std::vector<uint8_t> table;
    if (phnum > 0) {
        if (phentsize < (wide ? 56u : 32u) || !ReadRange(read, fileSize, phoff, uint64_t{phentsize} * phnum, table)) {
            error = "its ELF program headers lie outside the file";
            return false;
        }
        end = std::max(end, phoff + table.size());
        for (uint32_t i = 0; i < phnum; ++i) {
            const uint8_t* p = table.data() + size_t{i} * phentsize;
            const uint64_t offset = wide ? number(p + 8, 8) : number(p + 4, 4);
            const uint64_t size = wide ? number(p + 32, 8) : number(p + 16, 4);
            end = std::max(end, EndOf(offset, size));
        }
    }
    if (shnum > 0) {
        if (shentsize < (wide ? 64u : 40u) || !ReadRange(read, fileSize, shoff, uint64_t{shentsize} * shnum, table)) {
            error = "its ELF section headers lie outside the file";
            return false;
        }
        end = std::max(end, shoff + table.size());
        for (uint32_t i = 0; i < shnum; ++i) {
            const uint8_t* s = table.data() + size_t{i} * shentsize;
            constexpr uint32_t kNoBits = 8; // a section that takes no room in the file
            if (number(s + 4, 4) == kNoBits) continue;
            const uint64_t offset = wide ? number(s + 24, 8) : number(s + 16, 4);
            const uint64_t size = wide ? number(s + 32, 8) : number(s + 20, 4);
            end = std::max(end, EndOf(offset, size));
        }
    }
    if (end > fileSize) {
        error = "its ELF sections reach past the end of the file";
        return false;
    }
    return true;
}

bool PeImageSize(const ReadFileBytes& read, uint64_t fileSize, const uint8_t* dos, uint64_t& end, std::string& error)
{
    const uint64_t pe = Little(dos + 60, 4);
    std::vector<uint8_t> coff;
    if (!ReadRange(read, fileSize, pe, 24, coff) || std::memcmp(coff.data(), "PE\0\0", 4) != 0) {
        error = "its PE header is missing";
        return false;
    }
    const uint32_t sections = static_cast<uint32_t>(Little(coff.data() + 6, 2));
    const uint64_t symbols = Little(coff.data() + 12, 4);
    const uint64_t symbolCount = Little(coff.data() + 16, 4);
    const uint64_t optionalSize = Little(coff.data() + 20, 2);
    const uint64_t table = pe + 24 + optionalSize;
    std::vector<uint8_t> headers;
    if (!ReadRange(read, fileSize, table, uint64_t{40} * sections, headers)) {
        error = "its PE section table lies outside the file";
        return false;
    }
    end = table + headers.size();
    for (uint32_t i = 0; i < sections; ++i) {
        const uint8_t* s = headers.data() + size_t{i} * 40;
        end = std::max(end, Little(s + 20, 4) + Little(s + 16, 4)); // raw data's offset + size
    }
    // The attribute certificate table (a signature) also ends up in the file.
    std::vector<uint8_t> magic;
    if (optionalSize >= 2 && ReadRange(read, fileSize, pe + 24, 2, magic)) {
        const uint64_t directories = pe + 24 + (Little(magic.data(), 2) == 0x20B ? 112 : 96);
        std::vector<uint8_t> certificates;
        if (directories + 40 <= table && ReadRange(read, fileSize, directories + 32, 8, certificates)) {
            end = std::max(end, Little(certificates.data(), 4) + Little(certificates.data() + 4, 4));
        }
    }
    // A COFF symbol table, with its string table after it, when not stripped.
    if (symbols != 0) {
        const uint64_t strings = symbols + 18 * symbolCount;
        std::vector<uint8_t> length;
        if (!ReadRange(read, fileSize, strings, 4, length)) {
            error = "its PE symbol table lies outside the file";
            return false;
        }
        end = std::max(end, strings + std::max<uint64_t>(4, Little(length.data(), 4)));
    }
    if (end > fileSize) {
        error = "its PE sections reach past the end of the file";
        return false;
    }
    return true;
}

} // namespace

bool ProgramImageSize(const ReadFileBytes& read, uint64_t fileSize, uint64_t& imageSize, std::string& error)
{
    imageSize = 0;
    uint8_t start[64] = {};
    if (fileSize < sizeof start || !read(0, start, sizeof start)) return true; // too short for either
    if (std::memcmp(start,
                    "\x7F"
                    "ELF",
                    4) == 0 &&
        (start[4] == 1 || start[4] == 2) && (start[5] == 1 || start[5] == 2)) {
        return ElfImageSize(read, fileSize, start, imageSize, error);
    }
    if (start[0] == 'M' && start[1] == 'Z') return PeImageSize(read, fileSize, start, imageSize, error);
    return true;
}
