// The instrument editor's rules: a new instrument sounds at once, one taken
// from another song lands with its fields and sounds there as it did, a
// square chosen gets its width, and the words for what the values do.
#include "editor/InstrumentEntry.h"

#include "replayer/SongPlayer.h"
#include "replayer/WaveformBank.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Opens source text as a document and fails the current test with the reader's line and message if
// parsing fails. The document is returned either way, so a failing case still runs its own
// expectations.
SongDocument Opened(const std::string& source)
{
    SongDocument document;
    SourceError error;
    EXPECT_TRUE(document.OpenSource(source, error)) << error.line << ": " << error.message;
    return document;
}

// Version 1: a square with its width and sweep, a filter that moves, and
// commands whose meaning depends on the version.
constexpr const char* kDonor = R"(version 1
instrument 1 Pluck
  volume 50
  wavelength 4
  attack 2 64
  release 6 0
  square 8 56 2
  filter 10 40 4
  sequence 1
    +0  sqr 320 400
    +12 --- 601 ...
instrument 2 Sweep
  volume 64
  sequence 0
    +0  saw 01A 410
instrument 3 Flip
  volume 64
  sequence 0
    +0  sqr 40F ...
)";

// Builds a one-instrument song in the given version. Its only sequence row carries the parameters
// 0F0 and 4F0, so taking instrument 1 from one version into another shows how those parameters are
// carried over.
std::string WithVersion(int version)
{
    return "version " + std::to_string(version) +
           "\ninstrument 1 Bass\n  volume 40\n  sequence 0\n    +0 saw 0F0 4F0\n";
}

TEST(InstrumentEntry, ANewInstrumentIsNamedForItsNumberInHexAndPlaysTheTracksNoteAudibly)
{
    SongDocument document;
    // Ten additions make index 10 the last instrument, so index 0 exists before the first
    // addition; 10 is written as 0A in the name.
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(document.AddInstrument().Done());
    EXPECT_EQ(document.Song().instruments[10].name, "Instrument 0A");
    EXPECT_EQ(document.UndoLabel(), "Add instrument");
    // C-3 of instrument 10 on voice 0.
    ASSERT_TRUE(document.AddTrack().Done());
    // Position 0 voice 0 now plays the added track 1, and its row 0 gets note 25, labelled C-3,
    // with instrument 10.
    ASSERT_TRUE(document.SetPositionTrack(0, 0, 1).Done());
    ASSERT_TRUE(document.SetStepField(1, 0, StepField::Note, 25).Done());
    ASSERT_TRUE(document.SetStepField(1, 0, StepField::Instrument, 10).Done());
    // The player is loaded from the document's encoded bytes, so encoding is checked along with
    // the model. The unique_ptr is declared before the player, so the bank is destroyed after it.
    const auto bank = std::make_unique<WaveformBank>();
    SongPlayer player;
    player.SetWaveformBank(bank.get());
    ASSERT_TRUE(player.LoadSong(document.Bytes().data(), static_cast<int32_t>(document.Bytes().size())));
    ASSERT_TRUE(player.InitSubsong(0));
    // Over 60 ticks the peak must reach full volume 64. At tick 10 the sound must still be held
    // above 32, on C-3's period and a triangle wave, and at tick 60 it must be silent.
    int loudest = 0;
    for (int tick = 0; tick < 60; ++tick) {
        player.Tick();
        const VoiceState& voice = player.voices[0];
        loudest = std::max(loudest, voice.outputVolume);
        if (tick == 10) {
            EXPECT_GT(voice.outputVolume, 32) << "held after the decay";
            EXPECT_EQ(voice.outputPeriod, 856) << "C-3 itself, not a semitone below";
            EXPECT_EQ(voice.waveformType, Triangle);
        }
    }
    EXPECT_EQ(loudest, 64);
    EXPECT_EQ(player.voices[0].outputVolume, 0) << "its release over by tick 60";
}

TEST(InstrumentEntry, AnInstrumentTakenFromAnotherSongLandsWithItsFieldsAsOneStep)
{
    const SongDocument donor = Opened(kDonor);
    SongDocument document = Opened(WithVersion(1));
    // Snapshot used twice: to show that Undo restores exactly these bytes, and that no refusal
    // below changes them.
    const std::vector<uint8_t> before = document.Bytes();
    const std::vector<uint8_t>& bytes = donor.Bytes();
    // The receiver already has indices 0 and 1, so donor instrument 1 (Pluck) lands at index 2 and
    // must equal the donor's entry field for field.
    ASSERT_TRUE(TakeInstrument(document, bytes.data(), bytes.size(), 1).Done());
    EXPECT_EQ(document.Song().instruments[2], donor.Song().instruments[1]);
    EXPECT_EQ(document.UndoLabel(), "Take instrument Pluck");
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Bytes(), before);

    // Refused with the reason, changing nothing.
    const std::vector<uint8_t> noSong = {'Z', 'L', 'K', 1, 0, 0};
    // Each TakeInstrument call runs while the array is built, so all four have been tried on the
    // same document before the loop checks any reason. Donor index 4 is one past Flip, the donor's
    // third instrument, and index 0 is refused as well.
    const std::pair<EditResult, const char*> refusals[] = {
        {TakeInstrument(document, noSong.data(), noSong.size(), 1), "no song the tracker reads: shorter than"},
        {TakeInstrument(document, nullptr, 0, 1), "no song the tracker reads"},
        {TakeInstrument(document, bytes.data(), bytes.size(), 4), "that song's instrument 4 does not exist"},
        {TakeInstrument(document, bytes.data(), bytes.size(), 0), "that song's instrument 0 does not exist"},
    };
    for (const auto& [result, reason] : refusals) {
        EXPECT_NE(result.refusal.find(reason), std::string::npos) << result.refusal;
        EXPECT_EQ(document.Bytes(), before);
    }
}

TEST(InstrumentEntry, ATakenInstrumentsSequenceSoundsInThisSongsVersionAsItDidInItsOwn)
{
    // from and to are the donor's and receiver's versions. Either sequence, the row text expected
    // in the receiver's source, or refusal, the reason expected instead, is set.
    struct Case {
        int from;
        int to;
        const char* sequence; // the Bass's row as taken, in source
        const char* refusal;
    };
    // 0 to 1 rewrites the row so it sounds as version 0 played it. 1 to 0 is refused because 0F0
    // carries a version-1 meaning. Takes within one version keep the row as written.
    const Case cases[] = {
        {0, 1, "+0  saw ... 400", nullptr}, // version 0 reads neither parameter
        {1, 0, nullptr, "(0F0) moves the filter or turns the square downward"},
        {1, 1, "+0  saw 0F0 4F0", nullptr},
        {0, 0, "+0  saw 0F0 4F0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        const SongDocument donor = Opened(WithVersion(c.from));
        SongDocument document = Opened(WithVersion(c.to));
        const EditResult taken = TakeInstrument(document, donor.Bytes().data(), donor.Bytes().size(), 1);
        // A refused take adds nothing, so the receiver's count stays the one it had with only its
        // Bass.
        if (c.refusal) {
            EXPECT_NE(taken.refusal.find(c.refusal), std::string::npos) << taken.refusal;
            EXPECT_EQ(document.Song().InstrumentCount(), 1u);
            continue;
        }
        ASSERT_TRUE(taken.Done()) << taken.refusal;
        const std::string source = document.SourceText();
        EXPECT_NE(source.find(c.sequence), std::string::npos) << source;
    }
    // A square switched on upward takes into version 0 as it is.
    const SongDocument donor = Opened(std::string(kDonor));
    SongDocument versionZero = Opened(WithVersion(0));
    EXPECT_TRUE(TakeInstrument(versionZero, donor.Bytes().data(), donor.Bytes().size(), 1).Done());
    EXPECT_EQ(versionZero.Song().instruments[2].sequence, donor.Song().instruments[1].sequence);
    // Flip's only row holds 40F, and taking it into version 0 must be refused.
    EXPECT_FALSE(TakeInstrument(versionZero, donor.Bytes().data(), donor.Bytes().size(), 3).Done()) << "40F";
}

TEST(InstrumentEntry, ASquareChosenWithoutAWidthGetsAnEvenOneInAFreeCommand)
{
    // Row 1 has a free first command, row 2 only its second, row 3 none;
    // in the second instrument row 0 sets a width already.
    const char* source = R"(instrument 1 A
  sequence 0
    +0  tri ... ...
    --- --- ... ...
    --- --- 601 ...
    --- --- 601 720
instrument 2 B
  sequence 0
    +0  tri 310 ...
    --- --- ... ...
)";
    // instrument and row pick the sequence row, waveform is the value chosen, and expected is the
    // row text that must appear afterwards.
    struct Case {
        int instrument;
        int row;
        int waveform;
        const char* expected; // the row after the choice
    };
    // clang-format off
    const Case cases[] = {
        {1, 1, 3, "--- sqr 320 ..."},
        {1, 2, 3, "--- sqr 601 320"},
        {1, 3, 3, "--- sqr 601 720"},
        {2, 1, 3, "--- sqr ... ..."},
        {1, 1, 4, "--- noi ... ..."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SongDocument document = Opened(source);
        const std::vector<uint8_t> before = document.Bytes();
        // Instrument 1 row 1 has both commands free, so 320 goes in the first. Row 2's first holds
        // 601, so 320 goes in the second. Row 3 is full and gets no width. Instrument 2 sets a
        // width at row 0, so none is added. Choosing waveform 4 adds nothing.
        ASSERT_TRUE(ChooseSequenceWaveform(document, c.instrument, c.row, c.waveform).Done());
        EXPECT_NE(document.SourceText().find(c.expected), std::string::npos) << document.SourceText();
        EXPECT_EQ(document.UndoLabel(), "Set sequence waveform");
        // Each choice is one undo step, back to the freshly opened bytes.
        ASSERT_TRUE(document.Undo());
        EXPECT_EQ(document.Bytes(), before);
    }
    // The full-row case again, so the notes can flag the missing width. Row 4 is past instrument
    // 1's four rows and waveform 8 is refused.
    SongDocument document = Opened(source);
    ASSERT_TRUE(ChooseSequenceWaveform(document, 1, 3, 3).Done());
    EXPECT_NE(DescribeInstrument(document.Song(), 1).rows[3].find("no width set"), std::string::npos);
    EXPECT_FALSE(ChooseSequenceWaveform(document, 1, 4, 3).Done());
    EXPECT_FALSE(ChooseSequenceWaveform(document, 1, 0, 8).Done());
}

TEST(InstrumentEntry, TheNotesSayWhatTheFilterAndTheSquareDoAndWhatARowLeavesToTheVoice)
{
    const SongDocument donor = Opened(kDonor);
    // The filter and square notes give the source's decimal values in hex: 10 as 0A, 40 as 28, 8
    // as 08 and 56 as 38.
    const InstrumentNotes pluck = DescribeInstrument(donor.Song(), 1);
    EXPECT_NE(pluck.filter.find("between 0A (low-pass) and 28 (high-pass), a step every tick"), std::string::npos)
        << pluck.filter;
    EXPECT_NE(pluck.filter.find("No sequence row moves it"), std::string::npos) << pluck.filter;
    EXPECT_NE(pluck.square.find("in steps of 02. Once 400 switches the sweep on, it runs between 08 and 38, a step "
                                "every 2 ticks"),
              std::string::npos)
        << pluck.square;
    // Each of Pluck's two rows gets an entry, and both are empty here.
    EXPECT_EQ(pluck.rows, (std::vector<std::string>{"", ""}));
    const InstrumentNotes sweep = DescribeInstrument(donor.Song(), 2);
    // Sweep's row holds 01A, so the sentence saying no row moves the filter must be absent.
    EXPECT_EQ(sweep.filter.find("No sequence row"), std::string::npos) << "01A sets it";

    // A version 0 song: an unnamed instrument whose only row is --- sqr 302 010, then an
    // instrument 2 with no sequence.
    const SongDocument old = Opened("version 0\ninstrument 1\n  wavelength 3\n  sequence 0\n    --- sqr 302 010\n"
                                    "instrument 2\n");
    const InstrumentNotes notes = DescribeInstrument(old.Song(), 1);
    EXPECT_NE(notes.filter.find("a version 0 song has none"), std::string::npos);
    ASSERT_EQ(notes.rows.size(), 1u);
    // The row's note must say that it sets no note, how 302 sounds at wave length 3, and that 010
    // is ignored in version 0.
    for (const char* said : {"Sets no note", "302 sounds as a saw at this wave length (04..3F make squares)",
                             "010 does nothing in a version 0 song"}) {
        EXPECT_NE(notes.rows[0].find(said), std::string::npos) << notes.rows[0];
    }
    // Instrument 2 has no rows. Instrument 3 does not exist, yet describing it gives notes with an
    // empty square text rather than failing.
    EXPECT_NE(DescribeInstrument(old.Song(), 2).sequence.find("An empty sequence"), std::string::npos);
    EXPECT_TRUE(DescribeInstrument(old.Song(), 3).square.empty());
}

} // namespace
