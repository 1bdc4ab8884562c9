// The player's range of each value the file can hold beyond it.
#include "song/SongCheck.h"

#include "song/SongNotation.h"

namespace {

using Part = SongPlace::Part;

// Builds the shared range message, for example Above("volumes", 10, 12) gives "the player handles
// volumes up to 10, not 12".
std::string Above(const char* what, long playable, long value)
{
    return std::string("the player handles ") + what + " up to " + std::to_string(playable) + ", not " +
           std::to_string(value);
}

// Shared by the restart check and each subsong start, so both report an out-of-range position in
// the same words.
std::string BeyondLastPosition(size_t position)
{
    return "position " + std::to_string(position) + " is beyond the last position";
}

void CheckSettings(const SongFile& song, std::vector<SongWarning>& out)
{
    // A track length of zero is only warned about, not refused, so such a song still compiles as
    // written.
    if (song.trackLength == 0)
        out.push_back({{Part::Song, 0, 0, "track length"}, "the player needs at least one step"});
    // With no positions at all, any restart value, including 0, lands here; the source parser
    // drops that warning when no restart line was written.
    if (song.restartPosition >= song.positions.size()) {
        out.push_back({{Part::Song, 0, 0, "restart"}, BeyondLastPosition(song.restartPosition)});
    }
    // Subsongs are numbered from 1 in the place (k + 1), while subsongStarts is indexed from 0.
    for (size_t k = 0; k < song.subsongStarts.size(); ++k) {
        if (song.subsongStarts[k] >= song.positions.size()) {
            out.push_back({{Part::Subsong, k + 1, 0, "start"}, BeyondLastPosition(song.subsongStarts[k])});
        }
    }
}

void CheckInstrument(const SongInstrument& in, size_t n, std::vector<SongWarning>& out)
{
    // The lambda compares as long, so byte fields and the format's limits compare as plain numbers
    // and each out-of-range field adds one warning under its own field name.
    auto above = [&](const char* field, const char* what, long playable, long value) {
        if (value > playable) out.push_back({{Part::Instrument, n, 0, field}, Above(what, playable, value)});
    };
    above("volume", "volumes", zelk::kMaxVolume, in.volume);
    above("wave length", "wave length indexes", zelk::kHighestWaveLength, in.waveLength);
    above("attack volume", "levels", zelk::kMaxVolume, in.attackVolume);
    above("decay volume", "levels", zelk::kMaxVolume, in.decayVolume);
    above("release volume", "levels", zelk::kMaxVolume, in.releaseVolume);
    // Sequence rows are checked by index r, so the warning can point at the row where the source
    // stated that waveform.
    for (size_t r = 0; r < in.sequence.size(); ++r) {
        const uint8_t waveform = in.sequence[r].waveform;
        if (waveform > zelk::kHighestWaveform) {
            out.push_back({{Part::Sequence, n, r, "waveform"}, Above("waveforms", zelk::kHighestWaveform, waveform)});
        }
    }
}

void CheckTrack(const SongFile& song, size_t t, std::vector<SongWarning>& out)
{
    const std::vector<SongStep>& track = song.tracks[t];
    for (size_t r = 0; r < track.size(); ++r) {
        const SongStep& step = track[r];
        if (step.note > zelk::kHighestNote) {
            out.push_back({{Part::Track, t, r, "note"},
                           NoteName(step.note) + " is above " + NoteName(zelk::kHighestNote) +
                               ", the highest note the player plays"});
        }
        // Instrument 0 means no instrument and passes this test; any number above the song's last
        // instrument is warned about.
        if (step.instrument > song.InstrumentCount()) {
            out.push_back({{Part::Track, t, r, "instrument"},
                           "instrument " + std::to_string(step.instrument) + " does not exist (the song has " +
                               std::to_string(song.InstrumentCount()) + ")"});
        }
    }
}

void CheckPositions(const SongFile& song, std::vector<SongWarning>& out)
{
    for (size_t p = 0; p < song.positions.size(); ++p) {
        for (size_t v = 0; v < zelk::kVoiceCount; ++v) {
            const size_t track = song.positions[p].track[v];
            // Each voice of each position is checked, so one bad position can give up to
            // kVoiceCount warnings, one per voice.
            if (track >= song.tracks.size()) {
                out.push_back({{Part::Position, p, v, "track"},
                               "track " + std::to_string(track) + " is beyond the highest track (" +
                                   std::to_string(song.tracks.size() - 1) + ")"});
            }
        }
    }
}

} // namespace

std::string DescribePlace(const SongPlace& place)
{
    const std::string index = std::to_string(place.index);
    const std::string row = std::to_string(place.row);
    // The field name is appended with a leading space only when present, giving "song restart" but
    // plain "song" for an empty field.
    const std::string field = place.field.empty() ? "" : " " + place.field;
    switch (place.part) {
    case Part::Song: return "song" + field;
    case Part::Subsong: return "subsong " + index + field;
    // For positions the row holds the voice, which yields "position 4 voice 1 track".
    case Part::Position: return "position " + index + " voice " + row + field;
    case Part::Track: return "track " + index + " row " + row + field;
    case Part::Instrument: return "instrument " + index + field;
    case Part::Sequence: return "instrument " + index + " sequence row " + row + field;
    }
    // Reached only by a part value outside the enum's cases.
    return {};
}

std::vector<SongWarning> CheckSong(const SongFile& song)
{
    std::vector<SongWarning> out;
    CheckSettings(song, out);
    // Instruments start at 1 because element 0 of instruments is a placeholder that is never
    // stored.
    for (size_t n = 1; n <= song.InstrumentCount(); ++n) CheckInstrument(song.instruments[n], n, out);
    for (size_t t = 0; t < song.tracks.size(); ++t) CheckTrack(song, t, out);
    CheckPositions(song, out);
    return out;
}
