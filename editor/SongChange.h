// One edit's change to a song, kept as the parts it touched before and after
// it, so that it can be undone and redone without keeping whole songs.  An
// edit keeps a part before it first changes it.  Any thread, one owner.
#pragma once

#include "song/SongFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One list of the song, either whole (after its length changed) or some of
// its elements; never both.
template <typename T>
struct ListParts {
    std::optional<std::vector<T>> whole;
    std::vector<std::pair<size_t, T>> items;
    bool operator==(const ListParts&) const = default;
};

struct SongParts {
    std::optional<SongSettings> settings;
    ListParts<SongPosition> positions;
    ListParts<std::vector<SongStep>> tracks;
    ListParts<SongInstrument> instruments;
    bool operator==(const SongParts&) const = default;
};

class SongChange {
public:
    // Each keeps the part as it is now, unless this change already holds it.
    void KeepSettings(const SongFile& song);
    void KeepPosition(const SongFile& song, size_t position);
    void KeepPositions(const SongFile& song);
    void KeepTrack(const SongFile& song, size_t track);
    void KeepTracks(const SongFile& song);
    void KeepInstrument(const SongFile& song, size_t instrument);
    void KeepInstruments(const SongFile& song);

    // Takes the kept parts as they are after the edit.
    void Finish(const SongFile& song);
    // True when the edit left every kept part as it was.
    bool ChangesNothing() const { return before_ == after_; }

    void Undo(SongFile& song) const { Restore(before_, song); }
    void Redo(SongFile& song) const { Restore(after_, song); }
    // About how much memory the change holds.
    size_t Bytes() const;

private:
    static void Restore(const SongParts& parts, SongFile& song);

    SongParts before_;
    SongParts after_;
};
