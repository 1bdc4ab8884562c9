// Build-time tool: writes the twelve pictures of the music disk as
// ByteRun1-compressed IFF ILBM files.  Usage: zt-picgen OUTDIR
// Deterministic: the same program always writes the same bytes.
#include "assets/pictures/Picture.h"
#include "graphics/IffWriter.h"
#include "tools/AtomicFile.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zt-picgen OUTDIR\n");
        return 2;
    }
    for (const Picture& picture : MakeAllPictures()) {
        std::vector<uint8_t> file;
        if (!WriteIlbm(picture.pixels.data(), picture.width, picture.height, picture.planes, picture.paletteRgb,
                       file)) {
            std::fprintf(stderr, "zt-picgen: %s cannot be stored as a %d-plane picture\n", picture.dataName.c_str(),
                         picture.planes);
            return 1;
        }
        std::string path = std::string(argv[1]) + "/" + picture.dataName;
        if (!WriteFileAtomically(path, file.data(), file.size())) return 1;
    }
    return 0;
}
