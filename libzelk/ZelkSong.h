// The song behind a zelk_song handle: a copy of the file, its player, the
// library's mixer and the output settings.  Everything a handle needs is its
// own except the waveform bank, which is read-only and shared, so handles on
// different threads never meet.  One thread at a time per handle.
#pragma once

#include "libzelk/RoutedMixer.h"
#include "replayer/SongPlayer.h"
#include "zelk/zelk.h"

#include <cstdint>
#include <string>
#include <vector>

class ZelkSong {
public:
    // Copies and loads the bytes and starts subsong 0; on refusal returns
    // ZELK_ERROR_REFUSED with the reason in error.  May throw bad_alloc.
    int Load(const uint8_t* data, size_t size, std::string& error);

    int SetSampleRate(int32_t rate);
    int SetChannels(int32_t channels);
    int SetSeparation(int32_t percent);
    int SetInterpolation(int32_t on);
    int SetMuteMask(uint32_t mask);
    int SetPasses(int32_t passes);
    int SelectSubsong(int32_t subsong);
    int SeekPosition(int32_t position);
    // The subsong as a newly opened song starts it: player, phases and noise.
    int Restart(int32_t subsong);
    // The subsong started afresh and played up to frame; the frame reached
    // (frame, or the end of the last pass), or an error.
    int64_t SeekFrame(int64_t frame);
    int Jump(int32_t position, int32_t row);
    int SetPositionLoop(int32_t position);
    // Another version of the song in place of this one, playing on where this
    // one stands; on refusal ZELK_ERROR_REFUSED with the reason in error and
    // nothing changed.  May throw bad_alloc, before anything has changed.
    int Replace(const uint8_t* data, size_t size, std::string& error);
    // The sequencer stands still until the next subsong, seek or jump; the
    // rest of the block is dropped and rendering never ends meanwhile.
    void Stop();
    int Audition(int32_t voice, int32_t note, int32_t instrument);
    int Release(int32_t voice);

    // Frames rendered into out (frames x channels samples), or
    // ZELK_ERROR_MEMORY once a rate change found no memory for its block.
    int32_t Render(int16_t* out, int32_t frames);
    int32_t Render(float* out, int32_t frames);
    // Whether the loader would read on past a file's first size bytes.
    static int Probe(const uint8_t* data, size_t size);
    // The last count of the rows begun in the frames of the last Render; how
    // many were written.
    int32_t RowStarts(zelk_row_start* out, int32_t count) const;

    const SongData& Song() const { return player.song; }
    zelk_info Info() const;
    // Measures apart from the playback, on a player of its own.  May throw bad_alloc.
    int Measure(int32_t subsong, int32_t passes, zelk_length& length) const;
    // The same within tickBudget ticks of work; returns the passes measured in full.
    int MeasureWithin(int32_t subsong, int32_t passes, int64_t tickBudget, zelk_length& length) const;
    // The same from a row of a position, as the song started and jumped there.
    int MeasureFrom(int32_t position, int32_t row, int32_t passes, int64_t tickBudget, zelk_length& length) const;
    // One pass of each subsong within tickBudget ticks for them all, apart
    // from the playback; the number of entries written.  May throw bad_alloc.
    int MeasureSubsongs(int64_t tickBudget, zelk_pass* passes, int32_t count) const;
    zelk_storage Storage() const;
    zelk_playback Playback() const;
    zelk_voice Voice(int32_t n) const;

private:
    template <typename Sample>
    int32_t RenderFrames(Sample* out, int32_t frames);
    // Notes the block's rows begun before frame before of the block, moved
    // by shift to the frames of the render call.
    void NoteBlockRows(int32_t before, int32_t shift);
    void NoteRow(int32_t frame, int32_t position, int32_t row);
    // Playback from a start of the player: the passes, the block and the rows.
    void StartPlayback(int32_t subsong);
    // Measures passes on a started player of its own; the passes measured in full.
    int MeasureOn(SongPlayer& scratch, int32_t passes, int64_t tickBudget, zelk_length& length) const;
    bool Ended() const;
    // Frames of one 40 ms block at the current rate.
    int32_t BlockLength() const { return mixer.MixBufferLength(); }

    std::vector<uint8_t> bytes;
    SongPlayer player;
    RoutedMixer mixer;
    int32_t channels = 1;
    int32_t separation = 100;
    int32_t passLimit = 1;
    int32_t subsong = 0;
    int32_t nextFrame = 0;    // in the current block; BlockLength() when it is used up
    int32_t nextBlockRow = 0; // the block's first row not yet handed out
    // After a seek: the row playing at its frame, noted first by the next render.
    RoutedMixer::RowStart seekRow;
    bool seekRowPending = false;
    // The rows begun in the last render call, the last kMaxRowStarts of them
    // round this ring; rowCount counts them all.
    static constexpr int32_t kMaxRowStarts = ZELK_MAX_ROW_STARTS;
    zelk_row_start rowStarts[kMaxRowStarts] = {};
    int32_t rowCount = 0;
};
