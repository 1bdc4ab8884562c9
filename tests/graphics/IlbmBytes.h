// Hand-built IFF bytes for reader tests: chunks, forms and picture headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Writes the value most significant byte first, as IFF lengths are stored: 20 becomes 0, 0, 0, 20.
inline void AppendU32(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk with its real length and, when that is odd, a pad byte.
inline Bytes Chunk(const char* id, const Bytes& data, bool pad = true)
{
    Bytes out(id, id + 4);
    AppendU32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The length field keeps the odd size and only the data gains the pad byte, so pad false
    // builds an unpadded odd chunk for readers to meet.
    if (pad && data.size() % 2 == 1) out.push_back(0);
    return out;
}

inline Bytes Form(const std::vector<Bytes>& chunks)
{
    Bytes body = {'I', 'L', 'B', 'M'};
    for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes out = {'F', 'O', 'R', 'M'};
    // The FORM length counts the ILBM type and every chunk with its pad bytes.
    AppendU32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes Header(uint16_t width, uint16_t height, uint8_t planes, uint8_t compression, uint8_t masking = 0)
{
    // Twenty bytes: big-endian width and height, a zero origin, planes, masking, compression, a
    // zero pad, transparent colour 0, aspect 1 to 1 and a zero page size.
    return {static_cast<uint8_t>(width >> 8),
            static_cast<uint8_t>(width),
            static_cast<uint8_t>(height >> 8),
            static_cast<uint8_t>(height),
            0,
            0,
            0,
            0,
            planes,
            masking,
            compression,
            0,
            0,
            0,
            1,
            1,
            0,
            0,
            0,
            0};
}

inline std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
