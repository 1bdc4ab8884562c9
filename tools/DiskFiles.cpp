// The disk maker's inputs read from files.
#include "tools/DiskFiles.h"

#include "tools/InputFile.h"
#include "tools/RgbaPng.h"

namespace {

// Far above any description, song or picture.
constexpr size_t kLargestInput = 16u << 20;

} // namespace

// Collects every problem rather than stopping at the first. The description's parse problems and
// the maker's land in one list, each formatted by FormatDiskProblem.
bool MakeDiskFromFile(const std::string& path, MadeDisk& disk, std::vector<std::string>& problems,
                      std::vector<std::string>* files)
{
    std::vector<uint8_t> text;
    std::string error;
    // regularOnly refuses FIFOs and devices, so a named pipe cannot block the read.
    if (!ReadInputFile(path, kLargestInput, text, error, true)) {
        problems.push_back(error);
        return false;
    }
    // The description comes first; files read later through readFile are appended in the order the
    // maker asks for them.
    if (files) files->assign(1, path);
    StockDisk stock;
    // A failure to read the description or the stock inputs returns at once with that single
    // problem.
    if (!LoadStockDisk(stock, error)) {
        problems.push_back(error);
        return false;
    }
    DiskDescription description;
    std::vector<DiskProblem> found;
    ParseDiskDescription(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), path, description,
                         found);
    DiskSources sources;
    // The lambda holds the files pointer, and every named file gets the same 16 MiB limit as the
    // description.
    sources.readFile = [files](const std::string& file, std::vector<uint8_t>& bytes, std::string& why) {
        if (files) files->push_back(file);
        return ReadInputFile(file, kLargestInput, bytes, why, true);
    };
    sources.decodePng = &DecodeRgbaPng;
    MakeDisk(description, path, stock, sources, disk, found);
    for (const DiskProblem& problem : found) problems.push_back(FormatDiskProblem(problem));
    return problems.empty();
}

bool DiskItemsFromFile(const std::string& path, std::vector<uint8_t>& trailer, std::string& error)
{
    std::vector<uint8_t> file;
    if (!ReadInputFile(path, kLargestDiskFile, file, error, true)) return false;
    // A made output, recognised by IsProgramFile, has its items read back; anything else is
    // treated as a description and made anew.
    if (IsProgramFile(file)) {
        if (ItemsOfMadeDisk(file, trailer, error)) return true;
        error = path + ": " + error;
        return false;
    }
    MadeDisk disk;
    std::vector<std::string> problems;
    if (MakeDiskFromFile(path, disk, problems)) {
        trailer = std::move(disk.trailer);
        return true;
    }
    error.clear();
    // Problems are joined with newlines, one a line.
    for (const std::string& problem : problems) error += (error.empty() ? "" : "\n") + problem;
    return false;
}
