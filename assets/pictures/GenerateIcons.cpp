// Build-time tool: writes the application icon at the given sizes as
// indexed PNGs with one transparent colour, OUTDIR/zonatrak-SIZE.png.
// Usage: zt-icongen OUTDIR SIZE...  (sizes 16..512)
// Deterministic: the same program always writes the same bytes.
#include "assets/pictures/Picture.h"
#include "tools/AtomicFile.h"
#include "tools/IndexedPng.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: zt-icongen OUTDIR SIZE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 512) {
            std::fprintf(stderr, "zt-icongen: bad size '%s' (16..512)\n", argv[i]);
            return 2;
        }
        const Picture icon = MakeIcon(size);
        std::vector<uint8_t> png;
        std::string error;
        if (!EncodeIndexedPng(icon.pixels.data(), size, size, size, icon.paletteRgb.data(),
                              static_cast<uint32_t>(icon.paletteRgb.size() / 3), png, error, IconClear)) {
            std::fprintf(stderr, "zt-icongen: cannot encode the %d-pixel icon: %s\n", size, error.c_str());
            return 1;
        }
        const std::string path = std::string(argv[1]) + "/zonatrak-" + std::to_string(size) + ".png";
        if (!WriteFileAtomically(path, png.data(), png.size())) return 1;
    }
    return 0;
}
