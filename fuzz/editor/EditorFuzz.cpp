// Any bytes as a song and as a list of edits on it: every state encodes and
// decodes to itself, the player's loader reads what the model holds, and
// undoing everything gives the first bytes back.  The input is read twice:
// from the front as the song (a song file seed opens as itself) and from the
// back as the edits, which mostly fall in the names and bytes after them.
#include "editor/SongDocument.h"

#include "replayer/SongPlayer.h"
#include "song/SongBytes.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

namespace {

// Aborting on a false condition is how each check becomes a crash that libFuzzer reports, together
// with the input that caused it.
void Check(bool condition)
{
    if (!condition) std::abort();
}

// What the loader took equals the model, field by field.
void CheckLoaderReadsTheModel(const SongFile& song, const SongData& data)
{
    Check(data.positionCount == static_cast<int32_t>(song.positions.size()));
    Check(data.trackLength == song.trackLength && data.restartPosition == song.restartPosition);
    // The loader reports the highest track index rather than a count, so a model holding three
    // tracks must match a highestTrack of 2.
    Check(data.highestTrack + 1 == static_cast<int32_t>(song.tracks.size()));
    Check(data.instrumentCount == static_cast<int32_t>(song.InstrumentCount()));
    Check(data.version == song.version);
    // The loader reads a multiplier of 0 as 1, so a zero in the model must match a 1 in the
    // player's data.
    Check(data.tickRateMultiplier == (song.tickRateMultiplier == 0 ? 1 : song.tickRateMultiplier));
    Check(data.subsongStarts == std::vector<int32_t>(song.subsongStarts.begin(), song.subsongStarts.end()));
    // Song names are compared only when nameTableOffset is zero; the same rule applies to
    // instrument names and to the whole-model comparison in CheckState.
    if (!song.nameTableOffset) Check(data.name == song.name);
    for (size_t p = 0; p < song.positions.size(); ++p) {
        for (int v = 0; v < zelk::kVoiceCount; ++v) {
            Check(data.positions[p].track[v] == song.positions[p].track[v]);
            Check(data.positions[p].transpose[v] == song.positions[p].transpose[v]);
        }
    }
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        for (size_t r = 0; r < song.trackLength; ++r) {
            const SongStep& step = song.tracks[t][r];
            const TrackStep& read = data.tracks[t][r];
            Check(read.note == step.note && read.instrument == step.instrument && read.command == step.command &&
                  read.parameter == step.parameter);
        }
    }
    // Instruments are indexed from 1 to InstrumentCount inclusive, so slot 0 is never compared.
    for (size_t n = 1; n <= song.InstrumentCount(); ++n) {
        const SongInstrument& in = song.instruments[n];
        const Instrument& read = data.instruments[n];
        if (!song.nameTableOffset) Check(read.name == in.name);
        Check(read.volume == in.volume && read.waveLength == in.waveLength && read.filterSpeed == in.filterSpeed &&
              read.vibratoDepth == in.vibratoDepth && read.hardCutRelease == in.hardCutRelease &&
              read.hardCutLength == in.hardCutLength && read.sequenceSpeed == in.sequenceSpeed &&
              read.releaseVolume == in.releaseVolume && read.squareSpeed == in.squareSpeed);
        Check(read.sequence.size() == in.sequence.size());
        for (size_t e = 0; e < in.sequence.size(); ++e) {
            const SongSequenceEntry& entry = in.sequence[e];
            const SequenceEntry& got = read.sequence[e];
            Check(got.note == entry.note && got.fixedNote == entry.fixedNote && got.waveform == entry.waveform &&
                  got.command1 == entry.command1 && got.parameter1 == entry.parameter1 &&
                  got.command2 == entry.command2 && got.parameter2 == entry.parameter2);
        }
    }
}

void CheckState(const SongDocument& document)
{
    const std::vector<uint8_t>& bytes = document.Bytes();
    SongFile decoded;
    std::vector<uint8_t> again;
    std::string error;
    // Every state the document reaches must decode and then re-encode to exactly the same bytes.
    Check(DecodeSong(bytes.data(), bytes.size(), decoded, error));
    Check(EncodeSong(decoded, again, error) && again == bytes);
    if (!document.Song().nameTableOffset) Check(decoded == document.Song());

    SongPlayer player;
    const bool loaded = player.LoadSong(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The player must load exactly those songs for which the document reports no refusal, so the
    // document's refusal rules and the loader have to agree on every state.
    Check(loaded == document.PlayerRefusal().empty());
    if (loaded) CheckLoaderReadsTheModel(document.Song(), player.song);
    // The result is discarded; the call only makes the warning code run on every state under the
    // fuzzer.
    document.Warnings();
}

// One edit, with numbers a little beyond what the song holds so that
// refusals are tried too.
void Edit(SongDocument& document, FuzzedDataProvider& in)
{
    const SongFile& song = document.Song();
    // Each number runs from -1 to high + 1. With 4 positions, number(positions - 1) picks from -1
    // to 4, which is one index past each end.
    auto number = [&](int high) { return in.ConsumeIntegralInRange<int>(-1, high + 1); };
    const int tracks = static_cast<int>(song.tracks.size());
    const int positions = static_cast<int>(song.positions.size());
    const int instruments = static_cast<int>(song.InstrumentCount());
    const int rows = song.trackLength;
    // Sequence rows are tried in the range 8 only when the song has an instrument. Otherwise
    // number(sequence) spans -1 to 1.
    const int sequence = instruments > 0 ? 8 : 0;
    // The area's five numbers are consumed before the edit kind is chosen, even for edits that
    // never use the area.
    BlockArea area{number(positions - 1), number(rows - 1), number(rows), number(15), number(16)};
    // There are 32 kinds of step: 0 to 29 are edits, 30 undoes, and anything else (31) redoes.
    switch (in.ConsumeIntegralInRange<int>(0, 31)) {
    case 0:
        document.SetStepField(
            number(tracks - 1), number(rows - 1),
            in.PickValueInArray({StepField::Note, StepField::Instrument, StepField::Command, StepField::Parameter}),
            number(255));
        break;
    case 1: document.InsertRow(number(tracks - 1), number(rows - 1)); break;
    case 2: document.DeleteRow(number(tracks - 1), number(rows - 1)); break;
    case 3: document.ClearBlock(area); break;
    case 4: {
        SongBlock block;
        document.CutBlock(area, block);
        // The paste goes to a separately picked place, so the block may land partly or wholly out
        // of range.
        document.PasteBlock(number(positions - 1), number(rows - 1), number(15), block);
        break;
    }
    case 5: {
        SongBlock block;
        document.CopyBlock(area, block);
        document.MixPasteBlock(number(positions - 1), number(rows - 1), number(15), block);
        break;
    }
    case 6: document.TransposeBlock(area, in.PickValueInArray({-12, -1, 1, 12, 60})); break;
    case 7: document.TransposeTrack(number(tracks - 1), in.PickValueInArray({-12, -1, 1, 12})); break;
    case 8: document.AddPosition(number(positions)); break;
    case 9: document.ClonePosition(number(positions - 1)); break;
    case 10: document.DeletePosition(number(positions - 1)); break;
    case 11: document.MovePosition(number(positions - 1), number(positions - 1)); break;
    case 12: document.SetPositionTrack(number(positions - 1), number(3), number(tracks)); break;
    case 13: document.SetPositionTranspose(number(positions - 1), number(3), in.ConsumeIntegral<int8_t>()); break;
    case 14: document.AddTrack(); break;
    case 15: document.CloneTrack(number(tracks - 1)); break;
    case 16: document.DeleteTrack(number(tracks - 1)); break;
    case 17: document.AddInstrument(); break;
    case 18: document.CloneInstrument(number(instruments)); break;
    case 19: document.DeleteInstrument(number(instruments)); break;
    case 20: document.SetInstrumentName(number(instruments), in.ConsumeRandomLengthString(8)); break;
    case 21:
        document.SetInstrumentField(number(instruments),
                                    static_cast<InstrumentField>(in.ConsumeIntegralInRange<int>(0, 20)), number(255));
        break;
    case 22: document.InsertSequenceRow(number(instruments), number(sequence)); break;
    case 23: document.DeleteSequenceRow(number(instruments), number(sequence)); break;
    case 24:
        document.SetSequenceField(number(instruments), number(sequence),
                                  static_cast<SequenceField>(in.ConsumeIntegralInRange<int>(0, 6)), number(255));
        break;
    case 25: document.SetSongName(in.ConsumeRandomLengthString(8)); break;
    case 26: document.SetMultiplier(number(7)); break;
    // Unlike the other values, track length is drawn from the whole 0..255 byte range rather than
    // through number().
    case 27: document.SetTrackLength(in.ConsumeIntegral<uint8_t>()); break;
    case 28: document.SetRestart(number(positions)); break;
    case 29: document.AddSubsong(number(positions)); break;
    case 30: document.Undo(); break;
    default: document.Redo(); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SongDocument document;
    std::string error;
    // The result is not checked. Whatever Bytes() holds afterwards is the baseline that undoing
    // every edit must restore.
    document.OpenBytes(data, size, error);
    const std::vector<uint8_t> first = document.Bytes();
    CheckState(document);

    FuzzedDataProvider in(data, size);
    for (int k = 0; k < 32 && in.remaining_bytes() > 0; ++k) {
        // On a draw of 0 out of 0..15, two edits are wrapped in one group between BeginGroup and
        // EndGroup.
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
            document.BeginGroup("Group");
            Edit(document, in);
            Edit(document, in);
            document.EndGroup();
        } else {
            Edit(document, in);
        }
        // The state is checked after every step, including undo and redo steps and refused edits.
        CheckState(document);
    }
    // Steps may have ended on undos, so all of them are redone first. newest is then the state
    // with every redo applied.
    while (document.Redo()) {}
    const std::vector<uint8_t> newest = document.Bytes();
    while (document.Undo()) CheckState(document);
    // Undoing everything must reproduce the bytes read at the start, whether or not OpenBytes
    // accepted them.
    Check(document.Bytes() == first);
    while (document.Redo()) {}
    // Redoing everything again must land on the same newest bytes, so undo loses nothing that redo
    // needs.
    Check(document.Bytes() == newest);
    return 0;
}
