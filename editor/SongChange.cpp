// The parts an edit touched, before and after.
#include "editor/SongChange.h"

#include <algorithm>

namespace {

template <typename T>
void KeepItem(ListParts<T>& parts, const std::vector<T>& list, size_t index)
{
    // Once the whole list is kept, it already holds the state before the edit, so single items are
    // no longer needed.
    if (parts.whole) return;
    // Only the first keep of an index counts, so a second keep within the same edit cannot
    // overwrite the state before the edit with a state the edit has already changed.
    const bool kept =
        std::any_of(parts.items.begin(), parts.items.end(), [&](const auto& item) { return item.first == index; });
    if (!kept) parts.items.emplace_back(index, list[index]);
}

// The list as it was before the items kept so far changed.
template <typename T>
void KeepWhole(ListParts<T>& parts, const std::vector<T>& list)
{
    if (parts.whole) return;
    // Copies the list as it is now, then writes the kept items back over it, since they may have
    // changed after they were kept. For example, item 2 kept as A and then set to B comes out as A
    // in the whole list.
    parts.whole = list;
    for (auto& [index, value] : parts.items) (*parts.whole)[index] = std::move(value);
    parts.items.clear();
}

template <typename T>
void TakeAfter(const ListParts<T>& before, ListParts<T>& after, const std::vector<T>& list)
{
    // The state after the edit takes the same shape as the state before: the whole list if before
    // was whole, and the same indexes otherwise.
    if (before.whole) after.whole = list;
    for (const auto& item : before.items) after.items.emplace_back(item.first, list[item.first]);
}

template <typename T>
void RestoreList(const ListParts<T>& parts, std::vector<T>& list)
{
    if (parts.whole) list = *parts.whole;
    for (const auto& [index, value] : parts.items) list[index] = value;
}

size_t SizeOf(const SongPosition&)
{
    // These sizes are estimates for the history limit, not exact memory use.
    return sizeof(SongPosition);
}
size_t SizeOf(const std::vector<SongStep>& track)
{
    return track.size() * sizeof(SongStep) + sizeof track;
}
size_t SizeOf(const SongInstrument& in)
{
    return sizeof in + in.name.size() + in.sequence.size() * sizeof(SongSequenceEntry);
}

template <typename T>
size_t ListBytes(const ListParts<T>& parts)
{
    size_t bytes = 0;
    if (parts.whole) {
        for (const T& value : *parts.whole) bytes += SizeOf(value);
    }
    for (const auto& item : parts.items) bytes += SizeOf(item.second);
    return bytes;
}

size_t PartsBytes(const SongParts& parts)
{
    size_t bytes = sizeof parts + ListBytes(parts.positions) + ListBytes(parts.tracks) + ListBytes(parts.instruments);
    if (parts.settings) bytes += parts.settings->name.size() + parts.settings->extraBytes.size();
    return bytes;
}

} // namespace

void SongChange::KeepSettings(const SongFile& song)
{
    if (!before_.settings) before_.settings = song.Settings();
}

void SongChange::KeepPosition(const SongFile& song, size_t position)
{
    KeepItem(before_.positions, song.positions, position);
}

void SongChange::KeepPositions(const SongFile& song)
{
    KeepWhole(before_.positions, song.positions);
}

void SongChange::KeepTrack(const SongFile& song, size_t track)
{
    KeepItem(before_.tracks, song.tracks, track);
}

void SongChange::KeepTracks(const SongFile& song)
{
    KeepWhole(before_.tracks, song.tracks);
}

void SongChange::KeepInstrument(const SongFile& song, size_t instrument)
{
    KeepItem(before_.instruments, song.instruments, instrument);
}

void SongChange::KeepInstruments(const SongFile& song)
{
    KeepWhole(before_.instruments, song.instruments);
}

void SongChange::Finish(const SongFile& song)
{
    after_ = SongParts{};
    if (before_.settings) after_.settings = song.Settings();
    TakeAfter(before_.positions, after_.positions, song.positions);
    TakeAfter(before_.tracks, after_.tracks, song.tracks);
    TakeAfter(before_.instruments, after_.instruments, song.instruments);
}

size_t SongChange::Bytes() const
{
    return PartsBytes(before_) + PartsBytes(after_);
}

void SongChange::Restore(const SongParts& parts, SongFile& song)
{
    if (parts.settings) song.Settings() = *parts.settings;
    RestoreList(parts.positions, song.positions);
    RestoreList(parts.tracks, song.tracks);
    RestoreList(parts.instruments, song.instruments);
}
