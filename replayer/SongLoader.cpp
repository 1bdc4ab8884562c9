// Reading a Zelk song file into SongData, refusing any file whose structure
// would send the player outside its own data.  Runs on the window thread,
// never while the playback thread ticks the same player.
#include "replayer/SongPlayer.h"

#include <cstring>

namespace {

// A read cursor over the file that never passes its end.
class ByteReader {
public:
    ByteReader(const uint8_t* data, int64_t length) : data_(data), length_(length) {}

    bool Has(int64_t count) const { return count >= 0 && at_ + count <= length_; }
    void Skip(int64_t count) { at_ += count; }
    const uint8_t* Here() const { return data_ + at_; }
    int64_t Offset() const { return at_; }

private:
    const uint8_t* data_;
    int64_t length_;
    int64_t at_ = 0;
};

int32_t Word(const uint8_t* p) { return (p[0] << 8) | p[1]; }

// Copies the zero-terminated text at offset into out; false when it does not
// end inside the file.  Returns the offset just behind the terminator.
bool ReadName(const uint8_t* data, int64_t length, int64_t& offset, std::string& out)
{
    if (offset < 0 || offset >= length) return false;
    const void* end = std::memchr(data + offset, 0, static_cast<size_t>(length - offset));
    if (!end) return false;
    const int64_t size = static_cast<const uint8_t*>(end) - (data + offset);
    out.assign(reinterpret_cast<const char*>(data + offset), static_cast<size_t>(size));
    offset += size + 1;
    return true;
}

TrackStep DecodeStep(const uint8_t* b)
{
    return TrackStep{b[0] >> 2, ((b[0] & 3) << 4) | (b[1] >> 4), b[1] & 15, b[2]};
}

SequenceEntry DecodeSequenceEntry(const uint8_t* s)
{
    SequenceEntry entry;
    entry.command2 = s[0] >> 5;
    entry.command1 = (s[0] >> 2) & 7;
    entry.waveform = ((s[0] & 3) << 1) | (s[1] >> 7);
    entry.fixedNote = (s[1] & 0x40) != 0;
    entry.note = s[1] & 0x3F;
    entry.parameter1 = s[2];
    entry.parameter2 = s[3];
    return entry;
}

void DecodeInstrumentHeader(const uint8_t* h, Instrument& instrument)
{
    instrument.volume = h[0];
    instrument.waveLength = h[1] & 7;
    instrument.attackLength = h[2];
    instrument.attackVolume = h[3];
    instrument.decayLength = h[4];
    instrument.decayVolume = h[5];
    instrument.sustainLength = h[6];
    instrument.releaseLength = h[7];
    instrument.releaseVolume = h[8];
    instrument.filterLowerLimit = h[12] & 0x7F;
    instrument.filterUpperLimit = h[19] & 0x3F;
    instrument.filterSpeed = (h[1] >> 3) | ((h[12] & 0x80) >> 2);
    instrument.squareLowerLimit = h[16];
    instrument.squareUpperLimit = h[17];
    instrument.squareSpeed = h[18];
    instrument.vibratoDelay = h[13];
    instrument.vibratoDepth = h[14] & 15;
    instrument.vibratoSpeed = h[15];
    instrument.hardCutRelease = (h[14] & 0x80) != 0;
    instrument.hardCutLength = (h[14] >> 4) & 7;
    instrument.sequenceSpeed = h[20];
    instrument.sequenceLength = h[21];
}

constexpr int64_t kHeaderSize = 14;
constexpr int64_t kInstrumentHeaderSize = 22;

} // namespace

void SongData::Free()
{
    *this = SongData();
}

bool SongPlayer::Refuse(std::string reason)
{
    loadFailure = std::move(reason);
    return false;
}

bool SongPlayer::LoadSong(const uint8_t* data, int32_t length)
{
    started = false;
    loaded = false;
    loadFailure.clear();
    song.Free();
    loaded = ParseSong(data, length);
    return loaded;
}

bool SongPlayer::ParseSong(const uint8_t* data, int32_t length)
{
    if (!data || length < kHeaderSize) return Refuse("shorter than the 14-byte header");
    // 65,536 is the one large length the format refuses; longer files pass.
    if (length == 65536) return Refuse("exactly 65,536 bytes long");
    if (data[0] != 'Z' || data[1] != 'L' || data[2] != 'K') return Refuse("no \"ZLK\" magic at the start");
    if (data[3] > 1) return Refuse("version " + std::to_string(data[3]) + " (only 0 and 1 are known)");

    int64_t nameAt = Word(data + 4);
    if (!ReadName(data, length, nameAt, song.name)) return Refuse("the song name is not inside the file");

    song.tickRateMultiplier = (data[6] >> 4) & 7;
    if (song.tickRateMultiplier == 0) song.tickRateMultiplier = 1;
    song.positionCount = ((data[6] & 15) << 8) | data[7];
    song.restartPosition = Word(data + 8);
    song.trackLength = data[10];
    song.highestTrack = data[11];
    song.instrumentCount = data[12];
    song.subsongCount = data[13];
    song.version = data[3];
    const bool trackZeroStored = (data[6] & 0x80) == 0;

    if (song.positionCount == 0) return Refuse("the song has no positions");
    if (song.trackLength == 0) return Refuse("the tracks have no steps");
    if (song.restartPosition >= song.positionCount) {
        return Refuse("restart position " + std::to_string(song.restartPosition) + " is beyond the last position");
    }

    ByteReader in(data, length);
    in.Skip(kHeaderSize);
    if (!in.Has(2 * int64_t{song.subsongCount})) return Refuse("the subsong list runs past the end of the file");
    song.subsongStarts.resize(song.subsongCount);
    for (int32_t k = 0; k < song.subsongCount; ++k) {
        song.subsongStarts[k] = Word(in.Here());
        in.Skip(2);
        if (song.subsongStarts[k] >= song.positionCount) {
            return Refuse("subsong " + std::to_string(k + 1) + " starts beyond the last position");
        }
    }

    if (!in.Has(8 * int64_t{song.positionCount})) return Refuse("the position list runs past the end of the file");
    song.positions.resize(song.positionCount);
    for (Position& position : song.positions) {
        for (int v = 0; v < 4; ++v) {
            position.track[v] = in.Here()[0];
            position.transpose[v] = static_cast<int8_t>(in.Here()[1]);
            in.Skip(2);
            if (position.track[v] > song.highestTrack) {
                return Refuse("position " + std::to_string(&position - song.positions.data()) + " plays track " +
                              std::to_string(position.track[v]) + ", above the highest track " +
                              std::to_string(song.highestTrack));
            }
        }
    }

    const int32_t trackCount = song.highestTrack + 1;
    const int64_t storedTracks = trackZeroStored ? trackCount : trackCount - 1;
    if (!in.Has(3 * int64_t{song.trackLength} * storedTracks)) return Refuse("the tracks run past the end of the file");
    song.tracks.resize(trackCount);
    for (int32_t t = 0; t < trackCount; ++t) {
        std::vector<TrackStep>& track = song.tracks[t];
        track.assign(song.trackLength, TrackStep{0, 0, 0, 0});
        if (t == 0 && !trackZeroStored) continue;
        for (TrackStep& step : track) {
            step = DecodeStep(in.Here());
            in.Skip(3);
            if (step.instrument > song.instrumentCount) {
                return Refuse("track " + std::to_string(t) + " starts instrument " + std::to_string(step.instrument) +
                              " of " + std::to_string(song.instrumentCount));
            }
        }
    }

    song.instruments.resize(song.instrumentCount + 1);
    for (int32_t n = 1; n <= song.instrumentCount; ++n) {
        Instrument& instrument = song.instruments[n];
        if (!ReadName(data, length, nameAt, instrument.name)) {
            return Refuse("the name of instrument " + std::to_string(n) + " is not inside the file");
        }
        if (!in.Has(kInstrumentHeaderSize)) return Refuse("instrument " + std::to_string(n) + " runs past the end of the file");
        DecodeInstrumentHeader(in.Here(), instrument);
        in.Skip(kInstrumentHeaderSize);
        if (!in.Has(4 * int64_t{instrument.sequenceLength})) {
            return Refuse("the sequence of instrument " + std::to_string(n) + " runs past the end of the file");
        }
        instrument.sequence.resize(instrument.sequenceLength);
        for (SequenceEntry& entry : instrument.sequence) {
            entry = DecodeSequenceEntry(in.Here());
            in.Skip(4);
        }
    }
    return true;
}
