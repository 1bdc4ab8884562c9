// Any bytes as a disk's description, and as every file it names (songs,
// sources, pictures), make a disk or a list of problems and nothing else;
// read as a made disk's file (an executable or a page), they give its items
// or the reason why not.
#include "disk/DiskMaker.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    DiskDescription description;
    std::vector<DiskProblem> problems;
    ParseDiskDescription(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt", description,
                         problems);
    DiskSources sources;
    sources.readFile = [&bytes](const std::string&, std::vector<uint8_t>& file, std::string&) {
        file = bytes;
        return true;
    };
    // Our disk's items are not needed to find every problem.
    const StockDisk stock;
    MadeDisk disk;
    MakeDisk(description, "fuzz.txt", stock, sources, disk, problems);
    for (const DiskProblem& problem : problems) (void)FormatDiskProblem(problem);

    std::vector<uint8_t> trailer;
    std::string error;
    if (IsProgramFile(bytes)) ItemsOfMadeDisk(bytes, trailer, error);
    return 0;
}
