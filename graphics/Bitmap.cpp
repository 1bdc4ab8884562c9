// Bitmap storage, loading entry point and mask building.  Window thread only.
#include "graphics/Bitmap.h"

#include "data/FailureReport.h"
#include "graphics/BlockMemory.h"
#include "graphics/IffReader.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Module name and line numbers passed with each ReportFailure message from this file.
constexpr const char* kModule = "Bitmap";
constexpr int32_t kLineCreate = 41;
constexpr int32_t kLineMask = 72;

// Compares the last four characters with ".iff", folding only ASCII capitals, so "SONG.IFF" and
// "a.Iff" match, while names shorter than four characters never do.
bool EndsWithIff(const char* name)
{
    const size_t length = std::strlen(name);
    if (length < 4) return false;
    const char* suffix = name + length - 4;
    const char* wanted = ".iff";
    for (int i = 0; i < 4; ++i) {
        char c = suffix[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != wanted[i]) return false;
    }
    return true;
}

} // namespace

bool Bitmap::Create(int32_t width, int32_t height, uint32_t bitsPerPixel, uint32_t minPitch)
{
    // Both blocks are released first, so a failed allocation below leaves no stale pixels or mask
    // behind.
    TransparencyMask.reset();
    Storage.reset();
    Pixels = nullptr;

    const uint32_t bytesPerPixel = bitsPerPixel / 8;
    // Width goes through uint32 into 64 bits so the product cannot overflow; a negative width
    // becomes huge here but is rejected by the width check below.
    const uint64_t rowLength = static_cast<uint64_t>(static_cast<uint32_t>(width)) * bytesPerPixel;
    // For width 10 at 8 bits, minPitch 16 gives pitch 16, and minPitch 8 or 0 gives 10.
    const uint64_t pitch = (minPitch != 0 && minPitch >= rowLength) ? minPitch : rowLength;
    // The 16 extra bytes cover the up to 7 lost when Pixels is rounded up to an 8-byte boundary.
    const uint64_t size = pitch * static_cast<uint32_t>(height) + 16;
    if (width >= 0 && height >= 0 && pitch <= UINT32_MAX && size <= SIZE_MAX) {
        Storage.reset(new (std::nothrow) uint8_t[size]);
    }
    if (!Storage) {
        char message[96];
        std::snprintf(message, sizeof message, "Error: cannot allocate a %d x %d bitmap", static_cast<int>(width),
                      static_cast<int>(height));
        ReportFailure(message, kModule, kLineCreate);
        Width = Height = 0;
        Pitch = BitsPerPixel = BytesPerPixel = 0;
        return false;
    }

    Width = width;
    Height = height;
    BitsPerPixel = bitsPerPixel;
    BytesPerPixel = bytesPerPixel;
    Pitch = static_cast<uint32_t>(pitch);
    // Rounds the block's address up to a multiple of 8; an address ending in 0x3 becomes one
    // ending in 0x8.
    Pixels = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(Storage.get()) + 7) & ~uintptr_t{7});
    ZeroBytes(Pixels, static_cast<size_t>(pitch * static_cast<uint32_t>(height)));
    return true;
}

void Bitmap::Load(const char* name, uint32_t minPitch, uint32_t minHeight)
{
    if (!name || !EndsWithIff(name)) return;
    IffReader reader;
    reader.Load(name, *this, minPitch, minHeight);
}

void Bitmap::BuildMask(uint32_t keyColour)
{
    if (BitsPerPixel == 8 && Pixels) {
        // The mask has a byte for every pitch position; columns past Width stay 0x00.
        const size_t size = static_cast<size_t>(Pitch) * static_cast<uint32_t>(Height);
        TransparencyMask.reset(new (std::nothrow) uint8_t[size]);
        if (!TransparencyMask) {
            ReportFailure("Error: no memory for a transparency mask", kModule, kLineMask);
        } else {
            ZeroBytes(TransparencyMask.get(), size);
            const uint8_t key = static_cast<uint8_t>(keyColour);
            for (int32_t y = 0; y < Height; ++y) {
                uint8_t* row = Pixels + static_cast<size_t>(y) * Pitch;
                uint8_t* mask = TransparencyMask.get() + static_cast<size_t>(y) * Pitch;
                for (int32_t x = 0; x < Width; ++x) {
                    if (row[x] == key) {
                        mask[x] = 0xFF;
                        // Colour 0 under mask 0xFF makes a masked blit's OR leave the destination
                        // as it was.
                        row[x] = 0;
                    }
                }
            }
        }
    }
    KeyColour = keyColour;
}

void Bitmap::Free()
{
    TransparencyMask.reset();
    Storage.reset();
    Palette.reset();
    Pixels = nullptr;
    Width = Height = 0;
    Pitch = BitsPerPixel = BytesPerPixel = KeyColour = PaletteCount = 0;
}
