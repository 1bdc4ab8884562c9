// Our own disk's inputs, which the programs that make disks carry in their
// data store: the nine song sources, the texts, the two intro pictures and
// the logo; and the description of our disk over them, as zelk disk init
// writes it.  Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StockDisk {
    std::string songSources[9];       // items "0.ZSRC" .. "8.ZSRC"
    std::string texts;                // item "TEXTS.TXT" (data/ScreenTexts.h)
    std::vector<uint8_t> pictures[2]; // items "PIC1.IFF", "PIC2.IFF"
    std::vector<uint8_t> logo;        // item "ORVAK.IFF"
};

// Reads our disk's inputs from the program's data store; false with the
// names of the items it lacks.
bool LoadStockDisk(StockDisk& stock, std::string& error);

// Where the description of our disk names its files, relative to itself.
std::string StockSongFile(int k);    // "songs/K.zsrc"
std::string StockPictureFile(int k); // "pictures/intro-1.png", "pictures/intro-2.png"
inline constexpr const char* kStockLogoFile = "pictures/logo.png";

// The description of our disk over those files, commented for a composer
// who starts from it; false with the reason when our texts cannot be read.
bool StockDescription(const StockDisk& stock, std::string& description, std::string& error);
