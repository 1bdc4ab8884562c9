// Reading a Zelk song file into SongData, refusing any file whose structure
// would send the player outside its own data.  Runs on the window thread,
// never while the playback thread ticks the same player.
#include "replayer/SongPlayer.h"

#include "replayer/ZelkFormat.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// A read cursor over the file that never passes its end.
class ByteReader {
public:
    ByteReader(const uint8_t* data, int64_t length) : data_(data), length_(length) {}

    // Negative counts fail, so a size computed from a signed field cannot pass the check. Skip
    // itself does not bound the cursor, so each Skip of a variable size follows a Has.
    bool Has(int64_t count) const { return count >= 0 && at_ + count <= length_; }
    void Skip(int64_t count) { at_ += count; }
    const uint8_t* Here() const { return data_ + at_; }
    int64_t Offset() const { return at_; }

private:
    const uint8_t* data_;
    int64_t length_;
    int64_t at_ = 0;
};

// Copies the zero-terminated text at offset into out; false when it does not
// end inside the file.  Returns the offset just behind the terminator.
bool ReadName(const uint8_t* data, int64_t length, int64_t& offset, std::string& out)
{
    // Fails on an offset outside the file, and the terminator search is limited to the bytes left.
    // Example: offset 10 at "ab" followed by a zero gives size 2 and moves offset to 13.
    if (offset < 0 || offset >= length) return false;
    const void* end = std::memchr(data + offset, 0, static_cast<size_t>(length - offset));
    if (!end) return false;
    const int64_t size = static_cast<const uint8_t*>(end) - (data + offset);
    out.assign(reinterpret_cast<const char*>(data + offset), static_cast<size_t>(size));
    offset += size + 1;
    return true;
}

TrackStep ToTrackStep(const zelk::Step& s)
{
    return TrackStep{s.note, s.instrument, s.command, s.parameter};
}

SequenceEntry ToSequenceEntry(const zelk::SequenceEntryFields& s)
{
    SequenceEntry entry;
    entry.note = s.note;
    entry.fixedNote = s.fixedNote;
    entry.waveform = s.waveform;
    entry.command1 = s.command1;
    entry.command2 = s.command2;
    entry.parameter1 = s.parameter1;
    entry.parameter2 = s.parameter2;
    return entry;
}

// The sequence length is passed in separately; ReadInstruments reads it from its own header byte.
void CopySettings(const zelk::InstrumentHeader& h, int32_t sequenceLength, Instrument& instrument)
{
    instrument.volume = h.volume;
    instrument.waveLength = h.waveLength;
    instrument.attackLength = h.attackLength;
    instrument.attackVolume = h.attackVolume;
    instrument.decayLength = h.decayLength;
    instrument.decayVolume = h.decayVolume;
    instrument.sustainLength = h.sustainLength;
    instrument.releaseLength = h.releaseLength;
    instrument.releaseVolume = h.releaseVolume;
    instrument.filterLowerLimit = h.filterLowerLimit;
    instrument.filterUpperLimit = h.filterUpperLimit;
    instrument.filterSpeed = h.filterSpeed;
    instrument.squareLowerLimit = h.squareLowerLimit;
    instrument.squareUpperLimit = h.squareUpperLimit;
    instrument.squareSpeed = h.squareSpeed;
    instrument.vibratoDelay = h.vibratoDelay;
    instrument.vibratoDepth = h.vibratoDepth;
    instrument.vibratoSpeed = h.vibratoSpeed;
    instrument.hardCutRelease = h.hardCutRelease;
    instrument.hardCutLength = h.hardCutLength;
    instrument.sequenceSpeed = h.sequenceSpeed;
    instrument.sequenceLength = sequenceLength;
}

// Why the loader refuses a header; data holds a whole header for the faults
// found after its length.
std::string HeaderFaultText(SongPlayer::HeaderFault fault, const uint8_t* data)
{
    // None falls out of the switch to the empty text. Version and Restart read fields from data,
    // so those faults need the whole header present.
    switch (fault) {
    case SongPlayer::HeaderFault::None: break;
    case SongPlayer::HeaderFault::Short: return "shorter than the 14-byte header";
    case SongPlayer::HeaderFault::Magic: return "no \"ZLK\" magic at the start";
    case SongPlayer::HeaderFault::Version:
        return "version " + std::to_string(data[zelk::kVersionAt]) + " (the highest known is " +
               std::to_string(zelk::kHighestVersion) + ")";
    case SongPlayer::HeaderFault::NoPositions: return "the song has no positions";
    case SongPlayer::HeaderFault::NoSteps: return "the tracks have no steps";
    case SongPlayer::HeaderFault::Restart:
        return "restart position " + std::to_string(zelk::DecodeHeader(data).restartPosition) +
               " is beyond the last position";
    }
    return {};
}

// Reads a song file into a SongData part by part, in file order.  The first
// part that does not fit, or that would send the player outside the song's
// own data, refuses the file and says why.
class SongParser {
public:
    SongParser(const uint8_t* data, int32_t length, SongData& song, std::string& failure)
        : data_(data), length_(length), song_(song), failure_(failure), in_(data, length)
    {
    }

    // Each reader continues from where the previous one left in_, so the order is the file order.
    // The && chain stops at the first refusal, leaving song_ partly filled and failure_ set.
    bool Parse() { return ReadHeader() && ReadSubsongStarts() && ReadPositions() && ReadTracks() && ReadInstruments(); }

private:
    // Stores the reason and returns false, so each check can return it directly.
    bool Refuse(std::string reason)
    {
        failure_ = std::move(reason);
        return false;
    }

    bool ReadHeader()
    {
        // 65,536 is the one large length the format refuses; longer files pass.
        if (length_ == zelk::kRefusedLength) return Refuse("exactly 65,536 bytes long");
        // Past this check the file holds at least a whole header, so DecodeHeader reads inside it.
        const SongPlayer::HeaderFault fault = SongPlayer::CheckHeader(data_, length_);
        if (fault != SongPlayer::HeaderFault::None) return Refuse(HeaderFaultText(fault, data_));
        const zelk::Header header = zelk::DecodeHeader(data_);
        // Names come from a separate table read through nameAt_, apart from in_: first the song
        // name, then one per instrument in order.
        nameAt_ = header.nameTableOffset;
        if (!ReadName(data_, length_, nameAt_, song_.name)) return Refuse("the song name is not inside the file");

        // A multiplier of 0 is kept as 1.
        song_.tickRateMultiplier = header.tickRateMultiplier == 0 ? 1 : header.tickRateMultiplier;
        song_.positionCount = header.positionCount;
        song_.restartPosition = header.restartPosition;
        song_.trackLength = header.trackLength;
        song_.highestTrack = header.highestTrack;
        song_.instrumentCount = header.instrumentCount;
        song_.subsongCount = header.subsongCount;
        song_.version = header.version;
        trackZeroStored_ = header.trackZeroStored;
        // in_ is still at offset 0, and the subsong list follows the header.
        in_.Skip(zelk::kHeaderSize);
        return true;
    }

    bool ReadSubsongStarts()
    {
        // The size is multiplied in 64 bits, and the whole list is checked before any entry is
        // read.
        if (!in_.Has(zelk::kSubsongEntrySize * int64_t{song_.subsongCount})) {
            return Refuse("the subsong list runs past the end of the file");
        }
        song_.subsongStarts.resize(song_.subsongCount);
        for (int32_t k = 0; k < song_.subsongCount; ++k) {
            song_.subsongStarts[k] = zelk::ReadWord(in_.Here());
            in_.Skip(zelk::kSubsongEntrySize);
            // Each start must index song_.positions, as StartAt requires of the start it is given.
            if (song_.subsongStarts[k] >= song_.positionCount) {
                return Refuse("subsong " + std::to_string(k + 1) + " starts beyond the last position");
            }
        }
        return true;
    }

    bool ReadPositions()
    {
        if (!in_.Has(zelk::kPositionSize * int64_t{song_.positionCount})) {
            return Refuse("the position list runs past the end of the file");
        }
        song_.positions.resize(song_.positionCount);
        for (int32_t p = 0; p < song_.positionCount; ++p) {
            // The Has check above guarantees the cursor holds all positionCount entries.
            const zelk::PositionEntry entry = zelk::DecodePosition(in_.Here());
            in_.Skip(zelk::kPositionSize);
            Position& position = song_.positions[p];
            for (int32_t v = 0; v < zelk::kVoiceCount; ++v) {
                position.track[v] = entry.track[v];
                position.transpose[v] = entry.transpose[v];
                // song_.tracks gets highestTrack + 1 entries, so any track up to highestTrack is a
                // valid index for ProcessStep.
                if (position.track[v] > song_.highestTrack) {
                    return Refuse("position " + std::to_string(p) + " plays track " +
                                  std::to_string(position.track[v]) + ", above the highest track " +
                                  std::to_string(song_.highestTrack));
                }
            }
        }
        return true;
    }

    bool ReadTracks()
    {
        const int32_t trackCount = song_.highestTrack + 1;
        // When track zero is not stored, it is all empty steps. Example: highestTrack 3 makes 4
        // tracks, 3 of them in the file.
        const int64_t storedTracks = trackZeroStored_ ? trackCount : trackCount - 1;
        if (!in_.Has(zelk::kStepSize * int64_t{song_.trackLength} * storedTracks)) {
            return Refuse("the tracks run past the end of the file");
        }
        song_.tracks.resize(trackCount);
        for (int32_t t = 0; t < trackCount; ++t) {
            std::vector<TrackStep>& track = song_.tracks[t];
            // Filling with zero steps first is what leaves an unstored track zero empty.
            track.assign(song_.trackLength, TrackStep{0, 0, 0, 0});
            if (t == 0 && !trackZeroStored_) continue;
            for (TrackStep& step : track) {
                // Each step is written into the track before its instrument is checked, so a
                // refusal leaves that step in place.
                step = ToTrackStep(zelk::DecodeStep(in_.Here()));
                in_.Skip(zelk::kStepSize);
                // Up to instrumentCount is accepted because instruments has instrumentCount + 1
                // slots, with slot 0 never read from the file.
                if (step.instrument > song_.instrumentCount) {
                    return Refuse("track " + std::to_string(t) + " starts instrument " +
                                  std::to_string(step.instrument) + " of " + std::to_string(song_.instrumentCount));
                }
            }
        }
        return true;
    }

    bool ReadInstruments()
    {
        // Slot n holds instrument n; slot 0 stays default-constructed.
        song_.instruments.resize(song_.instrumentCount + 1);
        for (int32_t n = 1; n <= song_.instrumentCount; ++n) {
            Instrument& instrument = song_.instruments[n];
            if (!ReadName(data_, length_, nameAt_, instrument.name)) {
                return Refuse("the name of instrument " + std::to_string(n) + " is not inside the file");
            }
            if (!in_.Has(zelk::kInstrumentHeaderSize)) {
                return Refuse("instrument " + std::to_string(n) + " runs past the end of the file");
            }
            // Here() still points at the header, so the sequence length comes from a byte inside
            // it before the cursor moves past.
            CopySettings(zelk::DecodeInstrumentHeader(in_.Here()), in_.Here()[zelk::kSequenceLengthAt], instrument);
            in_.Skip(zelk::kInstrumentHeaderSize);
            // Checked after the header is skipped, so it covers only the sequence entries that
            // follow.
            if (!in_.Has(zelk::kSequenceEntrySize * int64_t{instrument.sequenceLength})) {
                return Refuse("the sequence of instrument " + std::to_string(n) + " runs past the end of the file");
            }
            instrument.sequence.resize(instrument.sequenceLength);
            for (SequenceEntry& entry : instrument.sequence) {
                entry = ToSequenceEntry(zelk::DecodeSequenceEntry(in_.Here()));
                in_.Skip(zelk::kSequenceEntrySize);
            }
        }
        return true;
    }

    const uint8_t* data_;
    int32_t length_;
    // song_ and failure_ refer to the caller's objects, which must outlive the parser.
    SongData& song_;
    std::string& failure_;
    ByteReader in_;
    int64_t nameAt_ = 0; // the next name in the name table
    bool trackZeroStored_ = true;
};

} // namespace

SongPlayer::HeaderFault SongPlayer::CheckHeader(const uint8_t* data, int64_t length)
{
    // A null pointer counts as too short. The checks run in this order and the first failing one
    // is reported, so a header with no positions reports NoPositions rather than Restart.
    if (!data || length < zelk::kHeaderSize) return HeaderFault::Short;
    if (!std::equal(std::begin(zelk::kMagic), std::end(zelk::kMagic), data)) return HeaderFault::Magic;
    const zelk::Header header = zelk::DecodeHeader(data);
    if (header.version > zelk::kHighestVersion) return HeaderFault::Version;
    if (header.positionCount == 0) return HeaderFault::NoPositions;
    if (header.trackLength == 0) return HeaderFault::NoSteps;
    // This keeps the restart position that EndStep falls back to inside the position list.
    if (header.restartPosition >= header.positionCount) return HeaderFault::Restart;
    return HeaderFault::None;
}

// Assigning a default SongData empties every field and releases the vectors.
void SongData::Free()
{
    *this = SongData();
}

bool SongPlayer::LoadSong(const uint8_t* data, int32_t length)
{
    // Clearing started and loaded first means a refused file leaves a player that StartAt and
    // InitSubsong refuse.
    started = false;
    loaded = false;
    loadFailure.clear();
    song.Free();
    // The song was freed before parsing, so after a refusal it holds only the parts read so far,
    // and loadFailure says why.
    loaded = SongParser(data, length, song, loadFailure).Parse();
    return loaded;
}
