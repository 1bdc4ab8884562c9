// Song file bytes: the packed layout of every part, both ways.
#include "tools/songsource/SongBytes.h"

#include <algorithm>

namespace {

// Hands out consecutive pieces of the file and refuses any that do not fit.
class ByteReader {
public:
    // Reading starts at offset zero.
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Points piece at the next count bytes; false when they run past the end.
    bool Take(size_t count, const uint8_t*& piece)
    {
        // Compares against the bytes left rather than adding count to position_, so a huge count
        // cannot wrap round. On failure position_ stays put, so Position names where the missing
        // piece would start.
        if (count > size_ - position_) return false;
        piece = data_ + position_;
        position_ += count;
        return true;
    }
    size_t Position() const { return position_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

std::string At(const char* what, size_t offset)
{
    return std::string(what) + " runs past the end of the file (at byte " + std::to_string(offset) + ")";
}

// A step takes three bytes: a 6-bit note, a 6-bit instrument split over the first two bytes, a
// 4-bit command and a parameter byte. For 0x85 0x3C 0x10 this gives note 33, instrument (1 << 4) |
// 3 = 19, command 12 and parameter 16.
SongStep DecodeStep(const uint8_t* b)
{
    SongStep step;
    step.note = b[0] >> 2;
    step.instrument = static_cast<uint8_t>(((b[0] & 0x03) << 4) | (b[1] >> 4));
    step.command = b[1] & 0x0F;
    step.parameter = b[2];
    return step;
}

// An entry takes four bytes: command2 in the top three bits, then command1, then a 3-bit waveform
// whose low bit is the top bit of the second byte, followed by the fixed-note flag, a 6-bit note
// and two parameter bytes.
SongSequenceEntry DecodeSequenceEntry(const uint8_t* s)
{
    SongSequenceEntry entry;
    entry.command2 = s[0] >> 5;
    entry.command1 = (s[0] >> 2) & 0x07;
    entry.waveform = static_cast<uint8_t>(((s[0] & 0x03) << 1) | (s[1] >> 7));
    entry.fixedNote = (s[1] & 0x40) != 0;
    entry.note = s[1] & 0x3F;
    entry.parameter1 = s[2];
    entry.parameter2 = s[3];
    return entry;
}

// The 6-bit filter speed takes its low five bits from the top of h[1] and its sixth bit from the
// top of h[12]. With h[1] = 0xFB and h[12] = 0x85, this gives wave length 3, filter speed 31 + 32
// = 63 and filter lower limit 5. The top two bits of h[19] are kept so that re-encoding restores
// the byte.
void DecodeInstrumentHeader(const uint8_t* h, SongInstrument& instrument)
{
    instrument.volume = h[0];
    instrument.waveLength = h[1] & 0x07;
    instrument.filterSpeed = static_cast<uint8_t>((h[1] >> 3) | ((h[12] >> 7) << 5));
    instrument.attackLength = h[2];
    instrument.attackVolume = h[3];
    instrument.decayLength = h[4];
    instrument.decayVolume = h[5];
    instrument.sustainLength = h[6];
    instrument.releaseLength = h[7];
    instrument.releaseVolume = h[8];
    instrument.unusedBytes = {h[9], h[10], h[11]};
    instrument.filterLowerLimit = h[12] & 0x7F;
    instrument.vibratoDelay = h[13];
    instrument.hardCutRelease = (h[14] & 0x80) != 0;
    instrument.hardCutLength = (h[14] >> 4) & 0x07;
    instrument.vibratoDepth = h[14] & 0x0F;
    instrument.vibratoSpeed = h[15];
    instrument.squareLowerLimit = h[16];
    instrument.squareUpperLimit = h[17];
    instrument.squareSpeed = h[18];
    instrument.filterUpperLimit = h[19] & 0x3F;
    instrument.unusedHighBits = h[19] >> 6;
    instrument.sequenceSpeed = h[20];
}

// Reads the song name and one name per instrument from offset onwards; false
// when a name does not end inside the file.
bool DecodeNames(const uint8_t* data, size_t size, size_t offset, SongFile& song, size_t& end)
{
    // The lambda advances offset past each name and its zero terminator. When offset has reached
    // size, the search range is empty and the name fails.
    auto next = [&](std::string& name) {
        const uint8_t* start = data + offset;
        const uint8_t* zero = std::find(start, data + size, 0);
        if (zero == data + size) return false;
        name.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(zero - start));
        offset += name.size() + 1;
        return true;
    };
    if (!next(song.name)) return false;
    for (SongInstrument& instrument : song.instruments) {
        if (!next(instrument.name)) return false;
    }
    // end is set only when every name ended inside the file.
    end = offset;
    return true;
}

// Writes the high byte first, matching how the header and subsong starts are read.
void Put16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
}

void PutName(std::vector<uint8_t>& bytes, const std::string& name)
{
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
}

// Stores the message and returns false, so that a caller can fail in a single return statement.
bool Fail(std::string& error, std::string message)
{
    error = std::move(message);
    return false;
}

// EncodeSong shifts and ORs fields without masking most of them, so a value wider than its bits
// would spill into a neighbouring field. For example, a step note of 64 would reach the instrument
// bits. The first problem found is the one reported.
bool CheckRanges(const SongFile& song, std::string& error)
{
    if (song.version > 1) return Fail(error, "version must be 0 or 1");
    if (song.tickRateMultiplier > 7) return Fail(error, "tick-rate multiplier must be 0..7");
    if (song.subsongStarts.size() > kSongMaxSubsongs) return Fail(error, "more than 255 subsongs");
    if (song.positions.size() > kSongMaxPositions) return Fail(error, "more than 4095 positions");
    // The header stores the track count minus one in a single byte, which gives 1..256.
    if (song.tracks.empty() || song.tracks.size() > kSongMaxTracks) return Fail(error, "a song has 1..256 tracks");
    if (song.instruments.size() > kSongMaxInstruments) return Fail(error, "more than 255 instruments");
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        const std::string track = "track " + std::to_string(t);
        // The file stores a single track length for all tracks, so each track must have exactly
        // that many steps.
        if (song.tracks[t].size() != song.trackLength) return Fail(error, track + " does not have track length steps");
        for (const SongStep& step : song.tracks[t]) {
            if (step.note > 63 || step.instrument > 63 || step.command > 15) {
                return Fail(error, track + " has a step field beyond its bits");
            }
            // An unstored track 0 is never written and decodes as default steps, so any other
            // content would be lost.
            if (t == 0 && !song.trackZeroStored && !(step == SongStep{})) {
                return Fail(error, "track 0 is not stored but has steps");
            }
        }
    }
    for (size_t i = 0; i < song.instruments.size(); ++i) {
        const SongInstrument& in = song.instruments[i];
        // Instruments are numbered from 1 in messages, as they are in DecodeSong's messages.
        const std::string name = "instrument " + std::to_string(i + 1);
        if (in.waveLength > 7 || in.filterLowerLimit > 127 || in.filterUpperLimit > 63 || in.filterSpeed > 63 ||
            in.unusedHighBits > 3 || in.vibratoDepth > 15 || in.hardCutLength > 7) {
            return Fail(error, name + " has a setting beyond its bits");
        }
        if (in.sequence.size() > kSongMaxSequenceLength) return Fail(error, name + " has more than 255 sequence entries");
        for (const SongSequenceEntry& entry : in.sequence) {
            if (entry.note > 63 || entry.waveform > 7 || entry.command1 > 7 || entry.command2 > 7) {
                return Fail(error, name + " has a sequence field beyond its bits");
            }
        }
        if (in.name.find('\0') != std::string::npos) return Fail(error, name + " has a zero byte in its name");
        // With a raw name table offset, EncodeSong writes no names, so any name that is set would
        // be dropped.
        if (song.nameTableOffset && !in.name.empty()) {
            return Fail(error, "names cannot be set when the name table is given as raw bytes");
        }
    }
    if (song.name.find('\0') != std::string::npos) return Fail(error, "the song name has a zero byte");
    if (song.nameTableOffset && !song.name.empty()) {
        return Fail(error, "names cannot be set when the name table is given as raw bytes");
    }
    return true;
}

} // namespace

bool DecodeSong(const uint8_t* data, size_t size, SongFile& song, std::string& error)
{
    // Starts from an empty SongFile. On failure, the song keeps whatever was decoded before the
    // failing piece.
    song = SongFile{};
    if (size < kSongHeaderSize) return Fail(error, "shorter than the 14-byte header");
    if (size == kSongRefusedSize) return Fail(error, "exactly 65536 bytes long, which the player refuses");
    if (data[0] != 'Z' || data[1] != 'L' || data[2] != 'K') return Fail(error, "does not start with \"ZLK\"");
    if (data[3] > 1) return Fail(error, "version " + std::to_string(data[3]) + " (only 0 and 1 exist)");

    song.version = data[3];
    const uint16_t nameTableOffset = static_cast<uint16_t>((data[4] << 8) | data[5]);
    // Byte 6 packs a "track 0 not stored" flag in bit 7, the tick-rate multiplier in bits 4-6 and
    // the high four bits of the position count. For 0x93 followed by 0x20, track 0 is not stored,
    // the multiplier is 1 and there are 0x320 = 800 positions.
    song.trackZeroStored = (data[6] & 0x80) == 0;
    song.tickRateMultiplier = (data[6] >> 4) & 0x07;
    const size_t positionCount = static_cast<size_t>((data[6] & 0x0F) << 8) | data[7];
    song.restartPosition = static_cast<uint16_t>((data[8] << 8) | data[9]);
    song.trackLength = data[10];
    // The header stores the track count minus one.
    const size_t trackCount = static_cast<size_t>(data[11]) + 1;
    const size_t instrumentCount = data[12];
    const size_t subsongCount = data[13];

    ByteReader reader(data, size);
    const uint8_t* piece = nullptr;
    // This cannot fail, because the size was checked against the header size above.
    reader.Take(kSongHeaderSize, piece);
    for (size_t i = 0; i < subsongCount; ++i) {
        if (!reader.Take(2, piece)) return Fail(error, At("the subsong list", reader.Position()));
        song.subsongStarts.push_back(static_cast<uint16_t>((piece[0] << 8) | piece[1]));
    }
    for (size_t i = 0; i < positionCount; ++i) {
        if (!reader.Take(kSongPositionSize, piece)) return Fail(error, At("the position list", reader.Position()));
        SongPosition position;
        // Each voice takes two bytes of a position: the track number and a signed transpose.
        for (int v = 0; v < kSongVoiceCount; ++v) {
            position.track[v] = piece[2 * v];
            position.transpose[v] = static_cast<int8_t>(piece[2 * v + 1]);
        }
        song.positions.push_back(position);
    }
    // Every track gets trackLength default steps, so an unstored track 0 stays all default.
    song.tracks.assign(trackCount, std::vector<SongStep>(song.trackLength));
    for (size_t t = song.trackZeroStored ? 0 : 1; t < trackCount; ++t) {
        for (SongStep& step : song.tracks[t]) {
            if (!reader.Take(kSongStepSize, piece)) {
                return Fail(error, At(("track " + std::to_string(t)).c_str(), reader.Position()));
            }
            step = DecodeStep(piece);
        }
    }
    song.instruments.resize(instrumentCount);
    for (size_t i = 0; i < instrumentCount; ++i) {
        const std::string what = "instrument " + std::to_string(i + 1);
        if (!reader.Take(kSongInstrumentHeaderSize, piece)) return Fail(error, At(what.c_str(), reader.Position()));
        SongInstrument& instrument = song.instruments[i];
        DecodeInstrumentHeader(piece, instrument);
        // The last header byte is read here, before piece is pointed at the sequence entries.
        const size_t sequenceLength = piece[21];
        for (size_t e = 0; e < sequenceLength; ++e) {
            if (!reader.Take(kSongSequenceEntrySize, piece)) {
                return Fail(error, At((what + "'s sequence").c_str(), reader.Position()));
            }
            instrument.sequence.push_back(DecodeSequenceEntry(piece));
        }
    }

    // Our own songs keep the names right behind the instruments; any other
    // placement is kept as raw bytes so that nothing of the file is lost.
    const size_t instrumentsEnd = reader.Position();
    size_t namesEnd = 0;
    // Names are decoded only when the table starts exactly where the instruments end and every
    // name is terminated. The rest of the file after the names is kept as extra bytes.
    if (nameTableOffset == instrumentsEnd && DecodeNames(data, size, instrumentsEnd, song, namesEnd)) {
        song.extraBytes.assign(data + namesEnd, data + size);
        return true;
    }
    // DecodeNames may have filled some names before failing, so all of them are cleared.
    song.name.clear();
    for (SongInstrument& instrument : song.instruments) instrument.name.clear();
    song.nameTableOffset = nameTableOffset;
    // The raw bytes from the end of the instruments onwards, including any name table, are kept as
    // they stand, and EncodeSong writes them back in the same place.
    song.extraBytes.assign(data + instrumentsEnd, data + size);
    return true;
}

bool EncodeSong(const SongFile& song, std::vector<uint8_t>& bytes, std::string& error)
{
    if (!CheckRanges(song, error)) return false;
    const size_t positionCount = song.positions.size();
    bytes.clear();
    // Bytes 4 and 5 hold the name table offset, which is only known once the data before it is
    // written, so they are filled in at the end.
    bytes.insert(bytes.end(), {'Z', 'L', 'K', song.version, 0, 0});
    // The track-zero flag is inverted back into bit 7. The position count fits, because
    // CheckRanges limits it to 4095, which keeps the shifted part within four bits.
    bytes.push_back(static_cast<uint8_t>((song.trackZeroStored ? 0 : 0x80) | (song.tickRateMultiplier << 4) |
                                         (positionCount >> 8)));
    bytes.push_back(static_cast<uint8_t>(positionCount & 0xFF));
    Put16(bytes, song.restartPosition);
    bytes.push_back(song.trackLength);
    // CheckRanges has refused an empty track list, so this cannot go below zero.
    bytes.push_back(static_cast<uint8_t>(song.tracks.size() - 1));
    bytes.push_back(static_cast<uint8_t>(song.instruments.size()));
    bytes.push_back(static_cast<uint8_t>(song.subsongStarts.size()));

    for (uint16_t start : song.subsongStarts) Put16(bytes, start);
    for (const SongPosition& position : song.positions) {
        for (int v = 0; v < kSongVoiceCount; ++v) {
            bytes.push_back(position.track[v]);
            bytes.push_back(static_cast<uint8_t>(position.transpose[v]));
        }
    }
    for (size_t t = song.trackZeroStored ? 0 : 1; t < song.tracks.size(); ++t) {
        for (const SongStep& step : song.tracks[t]) {
            bytes.push_back(static_cast<uint8_t>((step.note << 2) | (step.instrument >> 4)));
            bytes.push_back(static_cast<uint8_t>(((step.instrument & 0x0F) << 4) | step.command));
            bytes.push_back(step.parameter);
        }
    }
    for (const SongInstrument& in : song.instruments) {
        // The 22-byte instrument header mirrors DecodeInstrumentHeader, splitting the filter speed
        // into its low five bits in byte 1 and bit 5 at the top of byte 12. The last byte is the
        // sequence length, which CheckRanges keeps within 255.
        bytes.insert(bytes.end(), {
            in.volume,
            static_cast<uint8_t>(((in.filterSpeed & 0x1F) << 3) | in.waveLength),
            in.attackLength, in.attackVolume, in.decayLength, in.decayVolume,
            in.sustainLength, in.releaseLength, in.releaseVolume,
            in.unusedBytes[0], in.unusedBytes[1], in.unusedBytes[2],
            static_cast<uint8_t>(((in.filterSpeed >> 5) << 7) | in.filterLowerLimit),
            in.vibratoDelay,
            static_cast<uint8_t>((in.hardCutRelease ? 0x80 : 0) | (in.hardCutLength << 4) | in.vibratoDepth),
            in.vibratoSpeed, in.squareLowerLimit, in.squareUpperLimit, in.squareSpeed,
            static_cast<uint8_t>((in.unusedHighBits << 6) | in.filterUpperLimit),
            in.sequenceSpeed,
            static_cast<uint8_t>(in.sequence.size()),
        });
        // Packs the same bit layout that DecodeSequenceEntry unpacks.
        for (const SongSequenceEntry& e : in.sequence) {
            bytes.push_back(static_cast<uint8_t>((e.command2 << 5) | (e.command1 << 2) | (e.waveform >> 1)));
            bytes.push_back(static_cast<uint8_t>(((e.waveform & 1) << 7) | (e.fixedNote ? 0x40 : 0) | e.note));
            bytes.push_back(e.parameter1);
            bytes.push_back(e.parameter2);
        }
    }

    // By default, the name table starts right after the instruments, the same position DecodeSong
    // requires before it decodes names.
    size_t nameTableOffset = bytes.size();
    if (song.nameTableOffset) {
        // A raw offset is written as given, and no names are written. The table itself comes back
        // with the extra bytes.
        nameTableOffset = *song.nameTableOffset;
    } else {
        // The offset must fit in the two header bytes.
        if (nameTableOffset > 0xFFFF) {
            return Fail(error, "the song data take " + std::to_string(nameTableOffset) +
                                   " bytes; the name table must start within the first 65535");
        }
        PutName(bytes, song.name);
        for (const SongInstrument& instrument : song.instruments) PutName(bytes, instrument.name);
    }
    bytes.insert(bytes.end(), song.extraBytes.begin(), song.extraBytes.end());
    bytes[4] = static_cast<uint8_t>(nameTableOffset >> 8);
    bytes[5] = static_cast<uint8_t>(nameTableOffset & 0xFF);
    // The size is checked only after the names and extra bytes are added, because they count
    // towards the file's length.
    if (bytes.size() == kSongRefusedSize) return Fail(error, "the song would be exactly 65536 bytes, which the player refuses");
    return true;
}
