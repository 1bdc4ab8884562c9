// One Zelk song and the replayer that plays it: the parsed song, the four
// voices and the sequencer.  Loaded on the window thread; Tick and everything
// under it run on the playback thread, and the two never overlap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WaveformBank;

enum WaveformType : int32_t {
    Triangle = 0,
    Sawtooth = 1,
    Square = 2,
    Noise = 3,
};

struct Position {
    int32_t track[4];     // track number per voice, 0..255
    int32_t transpose[4]; // semitones per voice, -128..127
};

struct TrackStep {
    int32_t note;       // 0..63, 0 = none
    int32_t instrument; // 0..63, 0 = none
    int32_t command;    // 0..15
    int32_t parameter;  // 0..255
};

struct SequenceEntry {
    int32_t note; // 0..63, 0 = no change
    bool fixedNote;
    int32_t waveform; // 0..7, 0 = keep
    int32_t command1; // 0..7
    int32_t command2; // 0..7
    int32_t parameter1;
    int32_t parameter2;
};

struct Instrument {
    std::string name;
    int32_t volume = 0;
    int32_t waveLength = 0;
    int32_t attackLength = 0;
    int32_t attackVolume = 0;
    int32_t decayLength = 0;
    int32_t decayVolume = 0;
    int32_t sustainLength = 0;
    int32_t releaseLength = 0;
    int32_t releaseVolume = 0;
    int32_t filterLowerLimit = 0;
    int32_t filterUpperLimit = 0;
    int32_t filterSpeed = 0;
    int32_t squareLowerLimit = 0;
    int32_t squareUpperLimit = 0;
    int32_t squareSpeed = 0;
    int32_t vibratoDelay = 0;
    int32_t vibratoDepth = 0;
    int32_t vibratoSpeed = 0;
    bool hardCutRelease = false;
    int32_t hardCutLength = 0;
    int32_t sequenceSpeed = 0;
    int32_t sequenceLength = 0;
    std::vector<SequenceEntry> sequence;
};

struct SongData {
    std::string name;
    int32_t restartPosition = 0;
    int32_t positionCount = 0;
    int32_t trackLength = 0;
    int32_t highestTrack = 0;
    int32_t instrumentCount = 0;
    int32_t subsongCount = 0;
    int32_t version = 0;
    int32_t tickRateMultiplier = 0;
    std::vector<Position> positions;
    std::vector<std::vector<TrackStep>> tracks;
    std::vector<Instrument> instruments; // element 0 exists and is never used
    std::vector<int32_t> subsongStarts;

    // Releases every block and zeroes every count.
    void Free();
};

struct VoiceState {
    // The output record: the only part of a voice the mixer reads.
    int32_t outputVolume;
    int32_t outputPeriod;
    int8_t outputWaveform[640];

    int32_t track;
    int32_t transpose;
    int32_t nextTrack;
    int32_t envelopeVolume; // level x 256
    int32_t attackTicks;
    int32_t attackStep;
    int32_t decayTicks;
    int32_t decayStep;
    int32_t sustainTicks;
    int32_t releaseTicks;
    int32_t releaseStep;
    const Instrument* instrument;
    int32_t sequenceNote;
    int32_t trackNote;
    int32_t vibratoOffset;
    int32_t noteVolume;
    int32_t sequenceVolume;
    int32_t voiceVolume;
    bool waveformDirty;
    int32_t waveformType; // a WaveformType
    bool squareDirty;
    bool periodDirty;
    bool squareFromStep;
    bool fixedNote;
    int32_t volumeSlideUp;
    int32_t volumeSlideDown;
    int32_t hardCutLength;
    bool hardCutRelease;
    int32_t hardCutReleaseTicks;
    int32_t slideSpeed;
    int32_t slideOffset;
    int32_t portamentoTarget;
    bool slideActive;
    bool portamento;
    int32_t sequenceSlideSpeed;
    int32_t sequenceSlideOffset;
    bool sequenceSlideActive;
    int32_t vibratoDelay;
    int32_t vibratoPosition;
    int32_t vibratoDepth;
    int32_t vibratoSpeed;
    bool squareOn;
    bool squareInit;
    int32_t squareWait;
    int32_t squareLower;
    int32_t squareUpper;
    int32_t squarePosition;
    int32_t squareDirection;
    bool squareReverseSkip;
    bool filterOn;
    bool filterInit;
    int32_t filterWait;
    int32_t filterLower;
    int32_t filterUpper;
    int32_t filterPosition; // 1..63 in songs that stay in range
    int32_t filterDirection;
    int32_t filterSpeed;
    bool filterReverseSkip;
    int32_t sequencePosition;
    int32_t sequenceSpeed;
    int32_t sequenceWait;
    int32_t waveLength; // length index 0..5
    int32_t delayTicks;
    bool delayActive;
    int32_t cutTicks;
    bool cutActive;
    int32_t keyReleaseTicks; // of a key let go (ReleaseNote), until it lets the instrument go
    bool keyReleased;
    const int8_t* waveformSource;
    int32_t finalPeriod;
    int32_t finalVolume;
    int8_t squareBuffer[128];

    // Every field 0, then voiceVolume 64.
    void Reset();
    // Prepares the envelope stages of the instrument just started.
    void StartEnvelope();
};

class SongPlayer {
public:
    SongPlayer();
    ~SongPlayer();
    SongPlayer(const SongPlayer&) = delete;
    SongPlayer& operator=(const SongPlayer&) = delete;

    // Binds the player to a shared bank, or with null builds a private one
    // that the player owns.  False when no bank could be had.
    bool SetWaveformBank(const WaveformBank* shared);
    // Parses a whole song file; the player keeps copies of all it needs.
    bool LoadSong(const uint8_t* data, int32_t length);
    // Why the last LoadSong refused its file (empty after a success).
    const std::string& LoadFailure() const { return loadFailure; }
    // What LoadSong finds wrong in a file's header alone (its first
    // zelk::kHeaderSize bytes, all it reads here), before it reads on; None
    // when it would read on.  The rest of the file may still be refused.
    enum class HeaderFault { None, Short, Magic, Version, NoPositions, NoSteps, Restart };
    static HeaderFault CheckHeader(const uint8_t* data, int64_t length);
    // Starts subsong index (0 = the whole song); false, changing nothing,
    // for an index outside 0..subsongCount or a player that cannot play.
    bool InitSubsong(int32_t index);
    // Starts subsong index at a position of the order list instead of its
    // own start; false, changing nothing, for either outside the song.  Ends
    // a position loop.  The noise goes on from where it stands.
    bool StartAt(int32_t index, int32_t position);
    // As InitSubsong, with the noise back at its first value too: the player
    // as it stands once the song has just been loaded and started.
    bool StartAsLoaded(int32_t index);
    // One replayer tick.  Does nothing on a player that was never started.
    void Tick();
    // One tick for a song that is not heard (a seek): as Tick, but the output
    // records get their volume and period only.  A waveform is always
    // published whole from the voice's state, so the next Tick gives the
    // records every heard tick would have.
    void TickUnheard();
    // True once InitSubsong has succeeded: the player may be ticked and mixed.
    bool IsStarted() const { return started; }

    // The operations on a loaded player.  Those that answer give false,
    // changing nothing, for an argument outside the song or a player that
    // was never started.
    // Goes on at a row of a position as a break ends a row: the next tick
    // loads the position's tracks into the voices and plays the row; the
    // voices and the speed are untouched.  Starts a stopped player again.
    bool JumpTo(int32_t position, int32_t row);
    // Puts another version of the song, parsed by LoadSong, in place of the
    // one playing, without allocating: the sequencer, the speed and the
    // voices play on where they stand.  Where the new version lacks the
    // position the playback goes on at its restart position, row 0; where it
    // lacks the row, at row 0; a voice whose instrument it lacks falls silent;
    // a looped position it lacks becomes its last.
    void ReplaceSong(SongData&& newVersion);
    // Plays one position over and over from the next position change on:
    // wherever the song would go on after it (its last row, a jump, a break),
    // it goes on at that position instead, at the row a break names.  -1
    // ends the loop.  False, changing nothing, for a position outside the
    // song or a player that was never started.
    bool LoopPosition(int32_t position);
    int32_t LoopedPosition() const { return loopedPosition; }
    // Stands the sequencer still and silences the voices; Tick then only runs
    // the voices, so that auditioned notes sound alone.  InitSubsong, StartAt
    // and JumpTo start it again.
    void Stop();
    bool IsStopped() const { return stopped; }
    // Starts a note on a voice as a track row holding only that note and
    // instrument does, playing or stopped; the voice's transpose applies as
    // to the rows of its track.  The song's rows go on acting on the voice,
    // and its next instrument there takes the voice back.
    bool Audition(int32_t voice, int32_t note, int32_t instrument);
    // Lets a voice's note go as a key let go: its instrument's release from
    // the level where it stands, over the release length; then the voice lets
    // the instrument go and is silent until its next one.
    bool ReleaseNote(int32_t voice);

    // Read-outs.
    int32_t CurrentPosition() const { return position; }
    int32_t CurrentRow() const { return step; }
    int32_t CurrentSpeed() const { return speed; }
    // The row the last Tick played (processed the step of) into position and
    // row; false on the ticks between rows and on a stopped player.
    bool PlayedRow(int32_t& playedPosition, int32_t& playedRow) const;
    // The instrument a voice sounds, 1..instrumentCount, or 0 for none.
    int32_t VoiceInstrument(int32_t voice) const;
    // The note whose period a voice plays (before slides and vibrato), as the
    // period is picked, held in 0..60.  0 with no instrument.
    int32_t SoundingNote(int32_t voice) const;

    // The parts of a tick, for Tick and the tests: only on a started player.
    // Applies the current step to one voice (at a new step, and after a note delay).
    void ProcessStep(int32_t voice);
    // A voice's per-tick work, ending with its waveform, period and volume.
    void UpdateVoice(int32_t voice);
    // One command of the playing instrument's command sequence.
    void RunSequenceCommand(int32_t voice, int32_t command, int32_t parameter);
    // Copies the tick's results into the voice's output record.
    void PublishOutput(int32_t voice);

    // The state, open to the mixer and the tests; programs change it through
    // the operations above, so that the sequencer's rules stay in one place.
    SongData song;
    const WaveformBank* bank = nullptr;
    bool ownsBank = false;
    VoiceState voices[4];
    int32_t tickCountdown = 0;
    bool positionPending = false;
    bool jumpPending = false;
    int32_t masterVolume = 0;
    int32_t speed = 0;
    int32_t position = 0;
    int32_t nextPosition = 0;
    int32_t step = 0;
    int32_t nextStep = 0;
    int32_t noiseSeed = 0;

private:
    void ReleaseBank();
    // The parts of Tick and ProcessStep.
    void RunTick(bool heard);
    // The output records: volume and period, and of a heard tick the waveform.
    void Publish(bool heard);
    void PublishLevels(int32_t voice);
    void PublishWaveform(int32_t voice);
    void LoadPositionTracks();
    int32_t FollowingPosition() const;
    void EndStep();
    void ApplyStep(VoiceState& voice, const TrackStep& s);
    void KeepPlaybackInSong();
    void KeepVoiceInSong(int32_t v, int32_t instrument, const Position& heldEntry);
    void ApplyCommandBeforeInstrument(VoiceState& voice, const TrackStep& s);
    void StartInstrument(VoiceState& voice, const Instrument& instrument);
    void ApplyCommandAfterNote(VoiceState& voice, const TrackStep& s);
    // The parts of UpdateVoice that need more than the voice.
    void LookAheadForHardCut(VoiceState& voice);
    void RunNoteDelay(int32_t voice);
    void RunCommandSequence(int32_t voice);
    void PlaySequenceEntry(int32_t voice, const SequenceEntry& entry);
    void BuildSquareWaveform(VoiceState& voice);
    void ChooseWaveform(VoiceState& voice);
    const int8_t* WaveformSet(const VoiceState& voice) const;

    bool loaded = false;
    bool started = false;
    bool stopped = false;
    int32_t loopedPosition = -1;
    // The row the last tick played: rowPlayed false when it played none.
    bool rowPlayed = false;
    int32_t rowPlayedPosition = 0;
    int32_t rowPlayedStep = 0;
    std::string loadFailure;
};

// Period of each note 0..60 (0 for note 0) and the 64-entry vibrato sine.
extern const int32_t kPeriodTable[61];
extern const int32_t kVibratoTable[64];
