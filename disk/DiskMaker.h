// Making a disk: from a description, the files it names (read by the
// caller) and our own disk's inputs, the items the disk carries and every
// problem with its file and line; then the three outputs, each a runtime as
// built plus the items.  Nothing here touches a file: the same code makes
// the same bytes wherever it runs.  Any thread.
#pragma once

#include "disk/DiskDescription.h"
#include "disk/DiskPictures.h"
#include "disk/StockDisk.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How the maker reads what a description names (paths as the description
// gives them, relative to it).  Each says why not in error.
struct DiskSources {
    // The file's bytes.
    std::function<bool(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)> readFile;
    // A PNG decoded; empty where the program has no PNG decoder.
    std::function<bool(const std::vector<uint8_t>& png, RgbaImage& image, std::string& error)> decodePng;
};

struct MadeDisk {
    std::string name;     // the disk's name: the window's title
    std::string fileName; // what the outputs are called: NAME, NAME.exe, NAME.html
    std::vector<uint8_t> trailer;
};

// The name of the outputs for a disk's name: its letters (lower case) and
// digits, every run of other characters one '-'; empty when nothing is left.
std::string DiskFileName(const std::string& name);

// Checks everything the description names and makes the disk's items.  Every
// problem found goes to problems; true when there was none.
bool MakeDisk(const DiskDescription& description, const std::string& descriptionPath, const StockDisk& stock,
              const DiskSources& sources, MadeDisk& disk, std::vector<DiskProblem>& problems);

// The Linux or Windows disk: the runtime's bytes and the items after them.
// Refuses a runtime that already carries items of its own.
bool ExecutableDisk(const std::vector<uint8_t>& runtime, const std::vector<uint8_t>& trailer,
                    std::vector<uint8_t>& disk, std::string& error);

// The web disk: the web runtime (the web edition's page with its module and
// its worklet inlined) with the disk's name as its title and the items
// inlined in its place for them.
bool WebDisk(const std::string& runtime, const MadeDisk& made, std::string& page, std::string& error);

// The items a made disk carries, from any of the three outputs; false, with
// the reason, for a file that carries none or whose items are not sound.
bool ItemsOfMadeDisk(const std::vector<uint8_t>& file, std::vector<uint8_t>& trailer, std::string& error);

// Whether a file is one of the three outputs, a runtime, or neither: an
// executable or a page rather than a description.
bool IsProgramFile(const std::vector<uint8_t>& file);
