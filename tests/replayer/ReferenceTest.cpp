// The replayer against the independent reference replayer, output record by
// output record, on random songs whose values stay in the format's playing
// ranges; and ticks left unheard, as a seek ticks them, against heard ones.
#include "tests/replayer/PlayerSupport.h"
#include "tests/replayer/ReferenceReplayer.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds one random song from a seed, and std::mt19937 is deterministic, so a failing seed
// reported below rebuilds the same song in the same build. Every index it draws points at
// something that exists: tracks below the track count, positions below the position count,
// instruments from 1 up.
class RandomSong {
public:
    explicit RandomSong(uint32_t seed) : random_(seed) {}

    // Each Pick advances the one generator, so the order of the draws is part of the song. Moving
    // or adding a draw changes every later value for the same seed, and seeds noted from earlier
    // failures stop reproducing them.
    SongBuilder Make()
    {
        SongBuilder song;
        song.version = Pick(0, 1);
        song.tickRateMultiplier = Pick(0, 7);
        // Track zero is left out of the file in one song of four, when Pick(0, 3) returns 0.
        song.trackZeroStored = Pick(0, 3) != 0;
        song.trackLength = Pick(1, 12);
        const int tracks = Pick(1, 5);
        const int instruments = Pick(1, 4);
        song.positions.resize(static_cast<size_t>(Pick(1, 6)));
        const int positions = static_cast<int>(song.positions.size());
        // The restart and every subsong start are drawn from 0..positions - 1, so each names a
        // position the song has.
        song.restartPosition = Pick(0, positions - 1);
        song.subsongStarts.resize(static_cast<size_t>(Pick(0, 2)));
        for (uint16_t& start : song.subsongStarts) start = static_cast<uint16_t>(Pick(0, positions - 1));
        for (SongPosition& p : song.positions) {
            for (int v = 0; v < 4; ++v) {
                // Voices only name tracks below the drawn count, and transposes stay within
                // -24..24.
                p.track[v] = Pick(0, tracks - 1);
                p.transpose[v] = Pick(-24, 24);
            }
        }
        // Every track gets exactly trackLength steps.
        song.tracks.assign(static_cast<size_t>(tracks), std::vector<SongStep>(static_cast<size_t>(song.trackLength)));
        for (auto& track : song.tracks) {
            for (SongStep& s : track) s = Step(instruments);
        }
        // When track zero is not stored, its steps are reset to default ones.
        if (!song.trackZeroStored) song.tracks[0].assign(song.tracks[0].size(), SongStep{});
        song.instruments.resize(static_cast<size_t>(instruments) + 1); // element 0 is never used
        // Instruments 1..instruments are filled, the same range Step draws instrument numbers
        // from, so every step names a filled instrument.
        for (int n = 1; n <= instruments; ++n) song.instruments[n] = Instrument();
        return song;
    }

private:
    // Both bounds are inclusive, so Pick(1, 5) returns one of five values. The distribution is
    // rebuilt on each call and keeps no state; only random_ changes.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    SongStep Step(int instruments)
    {
        SongStep s;
        // Half the steps carry note 0; the rest take notes 1..60.
        s.note = Pick(0, 1) ? Pick(1, 60) : 0;
        // One step in three sets an instrument.
        s.instrument = Pick(0, 2) == 0 ? Pick(1, instruments) : 0;
        // One step in three draws a command, and that draw may itself be 0, so more than two steps
        // in three end with command 0.
        s.command = Pick(0, 2) == 0 ? Pick(0, 15) : 0;
        switch (s.command) {
        case 0x9: s.parameter = Pick(0, 64); break; // square widths stay within 0..64
        // A parameter of 0 freezes the step, as Sequencer.SpeedZeroFreezesTheStep shows, so it
        // comes only when Pick(0, 20) returns 0, one draw in 21; otherwise the parameter is 1..8.
        case 0xF: s.parameter = Pick(0, 20) ? Pick(1, 8) : 0; break;
        default: s.parameter = Pick(0, 255); break;
        }
        return s;
    }

    SongInstrument Instrument()
    {
        // Starts from LeadInstrument, so any field not drawn below keeps that instrument's value.
        SongInstrument i = LeadInstrument();
        i.volume = Pick(0, 64);
        i.waveLength = Pick(0, 5);
        i.attackLength = Pick(0, 6);
        i.attackVolume = Pick(0, 64);
        i.decayLength = Pick(0, 6);
        i.decayVolume = Pick(0, 64);
        i.sustainLength = Pick(0, 6);
        i.releaseLength = Pick(0, 10);
        i.releaseVolume = Pick(0, 64);
        // The two filter limits are drawn separately, so a song may get a lower limit above its
        // upper one.
        i.filterLowerLimit = Pick(1, 63);
        i.filterUpperLimit = Pick(1, 63);
        i.filterSpeed = Pick(0, 63);
        i.squareLowerLimit = Pick(0, 64);
        i.squareUpperLimit = Pick(0, 64);
        i.squareSpeed = Pick(0, 4);
        i.vibratoDelay = Pick(0, 4);
        i.vibratoDepth = Pick(0, 15);
        i.vibratoSpeed = Pick(0, 63);
        i.hardCutRelease = Pick(0, 1);
        // Three instruments in four have no hard cut; the rest get a length of 1..7.
        i.hardCutLength = Pick(0, 3) ? 0 : Pick(1, 7);
        i.sequenceSpeed = Pick(0, 3);
        // A sequence may be empty and has at most five entries.
        i.sequence.resize(static_cast<size_t>(Pick(0, 5)));
        for (SongSequenceEntry& e : i.sequence) {
            e.waveform = Pick(0, 4);
            e.note = Pick(0, 1) ? Pick(1, 63) : 0;
            // One entry in four has a fixed note.
            e.fixedNote = Pick(0, 3) == 0;
            e.command1 = Pick(0, 7);
            e.command2 = Pick(0, 7);
            // Each parameter is drawn for its own command, so it stays in that command's range.
            e.parameter1 = Parameter(e.command1);
            e.parameter2 = Parameter(e.command2);
        }
        return i;
    }

    // Commands 0 and 3 get narrowed ranges, 0..63 and 0..64; any other command takes a full byte.
    int Parameter(int command)
    {
        if (command == 0) return Pick(0, 63); // filter positions 1..63 (0 does nothing)
        if (command == 3) return Pick(0, 64);
        return Pick(0, 255);
    }

    // A second Make on the same object continues the stream and gives a different song, so the
    // tests make a fresh RandomSong for each seed.
    std::mt19937 random_;
};

// For seeds 1..300, both replayers play every subsong of each song for 1500 ticks and are compared
// after every tick. ASSERT stops at the first difference, and the message names the seed, tick and
// voice, so RandomSong(seed) rebuilds the failing song.
TEST(ReplayerReference, RandomSongsTickForTick)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        const SongBuilder song = RandomSong(seed).Make();
        // The bytes are built once per song and handed to the reference for each subsong, while
        // StartSong takes the fields.
        const std::vector<uint8_t> bytes = song.Build();
        // Plays subsong 0 plus one more per stored start, so a song with two starts plays subsongs
        // 0, 1 and 2.
        for (int subsong = 0; subsong <= static_cast<int>(song.subsongStarts.size()); ++subsong) {
            auto player = StartSong(song, subsong);
            ASSERT_TRUE(player) << "seed " << seed;
            ReferenceReplayer reference(bytes, SharedBank(), subsong);
            for (int tick = 0; tick < 1500; ++tick) {
                player->Tick();
                reference.Tick();
                ASSERT_EQ(player->position, reference.Position()) << "seed " << seed << " tick " << tick;
                // The noise seed is compared on every tick, whether or not a voice plays noise, so
                // a divergence in the noise state is caught on the tick where it starts.
                ASSERT_EQ(player->noiseSeed, reference.seed) << "seed " << seed << " tick " << tick;
                for (int v = 0; v < 4; ++v) {
                    const VoiceState& got = player->voices[v];
                    const ReferenceReplayer::Out& want = reference.out[v];
                    ASSERT_EQ(got.outputVolume, want.volume) << "seed " << seed << " tick " << tick << " voice " << v;
                    ASSERT_EQ(got.outputPeriod, want.period) << "seed " << seed << " tick " << tick << " voice " << v;
                    // All 640 bytes of each voice's waveform are compared raw with memcmp.
                    ASSERT_EQ(0, std::memcmp(got.outputWaveform, want.wave, 640))
                        << "seed " << seed << " tick " << tick << " voice " << v;
                }
            }
        }
    }
}

// A seek ticks the song unheard: the next heard tick must publish what a
// song heard all along publishes.
TEST(ReplayerReference, TicksUnheardPublishAsHeardOnTheNextHeardTick)
{
    // Only subsong 0 is played here, for seeds 1..100 and 1500 ticks each.
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        const SongBuilder song = RandomSong(seed).Make();
        auto heard = StartSong(song), unheard = StartSong(song);
        ASSERT_TRUE(heard && unheard) << "seed " << seed;
        for (int tick = 0; tick < 1500; ++tick) {
            // One tick in seven is heard: ticks 6, 13, 20 and so on. Tick 6 is the first heard one
            // and follows the six unheard ticks 0..5.
            const bool listen = tick % 7 == 6;
            heard->Tick();
            if (listen) {
                unheard->Tick();
            } else {
                unheard->TickUnheard();
            }
            // Volume and period must match on every tick, unheard ones too; the waveform is held
            // equal only on heard ticks.
            for (int v = 0; v < 4; ++v) {
                const VoiceState& want = heard->voices[v];
                const VoiceState& got = unheard->voices[v];
                ASSERT_EQ(got.outputVolume, want.outputVolume) << "seed " << seed << " tick " << tick;
                ASSERT_EQ(got.outputPeriod, want.outputPeriod) << "seed " << seed << " tick " << tick;
                if (listen) {
                    ASSERT_EQ(0, std::memcmp(got.outputWaveform, want.outputWaveform, 640)) << "seed " << seed;
                }
            }
        }
    }
}

} // namespace
