// The disk maker in a page (the tracker's "Make a disk"): the code of zelk
// disk build, compiled to WebAssembly, over files the page hands in, so that
// a disk made in the browser is byte for byte the one zelk makes of the same
// inputs.  web/disk-maker.js drives it.  PNG pictures are zelk's alone: the
// page gives IFF ILBM ones.  One instance, one thread.
#include "disk/DiskMaker.h"

#include <map>
#include <string>
#include <vector>

#define ZT_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

std::vector<uint8_t> Buffer;                       // what the page writes in
std::map<std::string, std::vector<uint8_t>> Files; // the inputs by path
MadeDisk Made;
std::string Problems;
std::vector<uint8_t> Output;

} // namespace

// Room for size bytes, which the page writes at the address returned.
ZT_EXPORT("zt_maker_buffer") uint8_t* MakerBuffer(uint32_t size)
{
    Buffer.assign(size, 0);
    return Buffer.data();
}

// The buffer holds a path of pathLength bytes and the file's bytes after it.
ZT_EXPORT("zt_maker_add_file") void MakerAddFile(uint32_t pathLength)
{
    if (pathLength > Buffer.size()) return;
    Files[std::string(Buffer.begin(), Buffer.begin() + pathLength)] =
        std::vector<uint8_t>(Buffer.begin() + pathLength, Buffer.end());
}

ZT_EXPORT("zt_maker_clear") void MakerClear()
{
    Files.clear();
    Made = MadeDisk();
    Problems.clear();
}

// Makes the disk the description names whose path (among the files) the
// buffer holds; 1 when it is made, 0 with the problems (zt_maker_problems).
ZT_EXPORT("zt_maker_make") int32_t MakerMake()
{
    Problems.clear();
    const std::string description(Buffer.begin(), Buffer.end());
    std::vector<DiskProblem> problems;
    StockDisk stock;
    std::string error;
    if (!LoadStockDisk(stock, error)) problems.push_back(DiskProblem{"", 0, error});
    DiskSources sources;
    sources.readFile = [](const std::string& file, std::vector<uint8_t>& bytes, std::string& why) {
        const auto found = Files.find(file);
        if (found == Files.end()) {
            why = file + ": No such file or directory";
            return false;
        }
        bytes = found->second;
        return true;
    };
    std::vector<uint8_t> text;
    if (!sources.readFile(description, text, error)) problems.push_back(DiskProblem{"", 0, error});
    DiskDescription parsed;
    ParseDiskDescription(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), description, parsed,
                         problems);
    MakeDisk(parsed, description, stock, sources, Made, problems);
    for (const DiskProblem& problem : problems) Problems += FormatDiskProblem(problem) + "\n";
    return problems.empty() ? 1 : 0;
}

ZT_EXPORT("zt_maker_problems") const char* MakerProblems()
{
    return Problems.c_str();
}

// What the outputs are called: NAME, NAME.exe, NAME.html.
ZT_EXPORT("zt_maker_file_name") const char* MakerFileName()
{
    return Made.fileName.c_str();
}

// The disk made of the runtime in the buffer: kind 0 an executable (Linux or
// Windows), 1 the web page.  Returns the output's size, 0 with the problem.
ZT_EXPORT("zt_maker_output") uint32_t MakerOutput(int32_t kind)
{
    std::string error;
    Output.clear();
    bool made = false;
    if (kind == 1) {
        std::string page;
        made = WebDisk(std::string(Buffer.begin(), Buffer.end()), Made, page, error);
        Output.assign(page.begin(), page.end());
    } else {
        made = ExecutableDisk(Buffer, Made.trailer, Output, error);
    }
    if (!made) Problems = "the runtime " + error + "\n";
    return made ? static_cast<uint32_t>(Output.size()) : 0;
}

ZT_EXPORT("zt_maker_output_bytes") const uint8_t* MakerOutputBytes()
{
    return Output.data();
}
