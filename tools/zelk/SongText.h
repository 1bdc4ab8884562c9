// The texts the tracker view shows of a song, made once when the song is
// opened or replaced so that drawing only copies: the title, every track row
// as the song source writes it, the order list, the instruments' names and
// each subsong's pass length.  Built and read on the tool's one thread.
#pragma once

#include "zelk/zelk.h"

#include <string>
#include <vector>

// A track row's fields: "C-3", "...", "F1B"; an instrument number, 0 none.
struct RowText {
    char note[4];
    char effect[4];
    int instrument;
};

class SongText {
public:
    // Reads everything from the handle.
    void Build(const zelk_song* song, const std::string& file);

    const std::string& Title() const { return title; }
    const std::string& File() const { return file; }
    const zelk_info& Info() const { return info; }
    const zelk_position& Position(int position) const { return positions[static_cast<size_t>(position)]; }
    const RowText& Row(int track, int row) const
    {
        return rows[static_cast<size_t>(track) * static_cast<size_t>(info.track_length) + static_cast<size_t>(row)];
    }
    // Printable; "" for instrument 0 or one without a name.
    const std::string& InstrumentName(int instrument) const { return instrumentNames[static_cast<size_t>(instrument)]; }
    double PassSeconds(int subsong) const { return passSeconds[static_cast<size_t>(subsong)]; }

private:
    std::string title;
    std::string file;
    zelk_info info{};
    std::vector<zelk_position> positions;
    std::vector<RowText> rows; // track by track
    std::vector<std::string> instrumentNames;
    std::vector<double> passSeconds;
};
