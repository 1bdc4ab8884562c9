// What the instrument editor does beyond setting one field, as trackers have
// it: an instrument taken from another song, a sequence row's waveform
// chosen so that it sounds as its name says, and what an instrument's values
// make the voice do, in words to show beside them.  One thread at a time, as
// the document.
#pragma once

#include "editor/SongDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The square position that gives an even square (half high, half low) at
// every wave length.
constexpr int kEvenSquare = 0x20;

// Instrument k (1..) of another song's bytes (a file, another document, a
// song of the library) added as a new instrument with its name, one undo
// step.  The bytes may be anything: what does not decode, or has no
// instrument k, is refused with the reason.  The sequence commands whose
// meaning differs between the format's versions (0PP and 4PP) are rewritten
// to sound in this song as they did in the other; where this song's version
// cannot do what they do (version 0 has no filter), the take is refused and
// says so.
EditResult TakeInstrument(SongDocument& document, const uint8_t* data, size_t size, int instrument);

// A sequence row's waveform set (0 keeps the voice's, 1..4 triangle, saw,
// square, noise).  A square needs a width: when no row up to this one sets
// it (3PP) and the row has a free command, the row gets 3PP of an even
// square in the same undo step.  Otherwise the voice keeps the width it last
// had, a saw on a fresh voice, and DescribeInstrument says so.
EditResult ChooseSequenceWaveform(SongDocument& document, int instrument, int row, int waveform);

// What an instrument's values make the voice do, in words; the values in
// hex, as the editor shows them.
struct InstrumentNotes {
    std::string square;            // the square's width and sweep
    std::string filter;            // the filter's sweep, or why the voice plays unfiltered
    std::string sequence;          // what an empty sequence leaves to the voice
    std::vector<std::string> rows; // per sequence row, what it needs to sound as it reads; empty when nothing
};
// Empty notes for an instrument that does not exist.
InstrumentNotes DescribeInstrument(const SongFile& song, int instrument);
