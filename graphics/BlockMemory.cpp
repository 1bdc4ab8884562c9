// Byte-block fills and copies, word at a time.
#include "graphics/BlockMemory.h"

#include <cstring>

namespace {

// Bytes to go until p is 4-aligned.
size_t HeadLength(const void* p)
{
    return (4 - (reinterpret_cast<uintptr_t>(p) & 3)) & 3;
}

// Word stores through memcpy: aligned moves without breaking aliasing rules.
inline void Store32(uint8_t* p, uint32_t word)
{
    std::memcpy(p, &word, 4);
}

inline void Store16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

void ZeroBytes(void* destination, size_t count)
{
    uint8_t* d = static_cast<uint8_t*>(destination);
    size_t head = HeadLength(d);
    if (head > count) head = count;
    for (size_t i = 0; i < head; ++i) *d++ = 0;
    count -= head;
    // The whole words in one go: the library moves them in the widest units
    // the machine has.
    const size_t middle = count & ~size_t{3};
    std::memset(d, 0, middle);
    d += middle;
    for (size_t i = 0; i < (count & 3); ++i) *d++ = 0;
}

void FillWords16(void* destination, uint16_t value, size_t count)
{
    uint8_t* d = static_cast<uint8_t*>(destination);
    // A leading unit only when it brings the destination to a word boundary;
    // an odd destination stays unaligned.
    if (count > 0 && (reinterpret_cast<uintptr_t>(d) & 3) == 2) {
        Store16(d, value);
        d += 2;
        --count;
    }
    uint32_t word;
    const uint8_t pair[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value),
                             static_cast<uint8_t>(value >> 8)};
    std::memcpy(&word, pair, 4);
    for (size_t words = count / 2; words > 0; --words, d += 4) Store32(d, word);
    if (count & 1) Store16(d, value);
}

void CopyBytes(const void* source, void* destination, size_t count)
{
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    size_t head = HeadLength(d);
    if (head > count) head = count;
    for (size_t i = 0; i < head; ++i) *d++ = *s++;
    count -= head;
    const size_t middle = count & ~size_t{3};
    // Whole words, as in ZeroBytes; memmove keeps a copy between overlapping
    // rows of one bitmap defined.
    std::memmove(d, s, middle);
    d += middle;
    s += middle;
    for (size_t i = 0; i < (count & 3); ++i) *d++ = *s++;
}
