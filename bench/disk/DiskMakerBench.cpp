// What zelk disk build spends besides reading and writing files: our disk's
// description made into its items (nine sources compiled, three PNG
// pictures decoded and converted, the texts laid out), and the three outputs
// over runtimes of the usual sizes.  Together well under the second a
// composer should wait.
#include "disk/DiskMaker.h"
#include "tools/IndexedPng.h"
#include "tools/RgbaPng.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// Our description and the files it names, PNG pictures among them, in memory.
struct OurDisk {
    StockDisk stock;
    std::map<std::string, std::vector<uint8_t>> files;
    DiskDescription description;
    DiskSources sources;

    OurDisk()
    {
        std::string error, text;
        LoadStockDisk(stock, error);
        StockDescription(stock, text, error);
        std::vector<DiskProblem> problems;
        ParseDiskDescription(text, "disk.txt", description, problems);
        for (int k = 0; k < 9; ++k)
            files[StockSongFile(k)].assign(stock.songSources[k].begin(), stock.songSources[k].end());
        const std::pair<std::string, const std::vector<uint8_t>*> pictures[] = {
            {StockPictureFile(0), &stock.pictures[0]},
            {StockPictureFile(1), &stock.pictures[1]},
            {kStockLogoFile, &stock.logo}};
        for (const auto& [path, iff] : pictures) {
            IndexedImage image;
            DecodeIlbm(*iff, image, error);
            EncodeIndexedPng(image.pixels.data(), image.width, image.height, image.width, image.paletteRgb.data(),
                             static_cast<uint32_t>(image.paletteRgb.size() / 3), files[path], error);
        }
        sources.readFile = [this](const std::string& path, std::vector<uint8_t>& bytes, std::string&) {
            bytes = files[path];
            return true;
        };
        sources.decodePng = &DecodeRgbaPng;
    }
};

void BM_MakeOurDisk(benchmark::State& state)
{
    OurDisk disk;
    for (auto _ : state) {
        MadeDisk made;
        std::vector<DiskProblem> problems;
        MakeDisk(disk.description, "disk.txt", disk.stock, disk.sources, made, problems);
        benchmark::DoNotOptimize(made.trailer.data());
    }
}
BENCHMARK(BM_MakeOurDisk)->Unit(benchmark::kMillisecond);

// Our own executable stands in for the Linux and Windows runtimes, a page of
// the web runtime's size for the web one.
void BM_ThreeOutputs(benchmark::State& state)
{
    OurDisk disk;
    MadeDisk made;
    std::vector<DiskProblem> problems;
    MakeDisk(disk.description, "disk.txt", disk.stock, disk.sources, made, problems);
    std::vector<uint8_t> runtime;
    if (std::FILE* self = std::fopen("/proc/self/exe", "rb")) {
        uint8_t chunk[65536];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, self)) > 0;)
            runtime.insert(runtime.end(), chunk, chunk + n);
        std::fclose(self);
    }
    const std::string page = "<title>Zonatrak #4</title>" + std::string(170000, 'x') +
                             "<script id=\"disk-items\" type=\"text/plain\"></script>";
    for (auto _ : state) {
        std::vector<uint8_t> linuxDisk, windowsDisk;
        std::string web, error;
        ExecutableDisk(runtime, made.trailer, linuxDisk, error);
        ExecutableDisk(runtime, made.trailer, windowsDisk, error);
        WebDisk(page, made, web, error);
        benchmark::DoNotOptimize(web.data());
    }
}
BENCHMARK(BM_ThreeOutputs)->Unit(benchmark::kMillisecond);

} // namespace
