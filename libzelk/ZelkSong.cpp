// Rendering in 40 ms blocks exactly as the audio output renders its buffers,
// handed out in whatever frame counts the caller asks for, with the rows
// begun in them; a seek plays whole blocks unheard.
#include "libzelk/ZelkSong.h"

#include "audio/SampleConversion.h"
#include "replayer/SongLength.h"
#include "replayer/WaveformBank.h"
#include "replayer/ZelkFormat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kFramesPerBlock = 2; // replay frames of 1/50 s: 40 ms, the output's buffer
constexpr int64_t kMaxPassSeconds = 600;
constexpr int32_t kMaxPasses = 65535;

// Built on first use and never released; read-only, so every handle on any
// thread shares it.
const WaveformBank* SharedBank()
{
    // A function-local static is initialised once even when several threads get here first; with
    // nothrow a failed allocation leaves it null for good, which Load turns into OutOfMemory.
    static const WaveformBank* const bank = new (std::nothrow) WaveformBank();
    return bank;
}

int64_t MaxPassTicks(const SongData& song)
{
    // Ticks run at 50 per second times the song's multiplier, so a multiplier of 1 caps a pass at
    // 30000 ticks and a multiplier of 7 at 210000.
    return kMaxPassSeconds * 50 * song.tickRateMultiplier;
}

void PutMono(const int32_t* sums, int32_t count, int16_t* out)
{
    ConvertSums16(sums, static_cast<size_t>(count), out);
}

// The 16-bit value / 32768, before its clipping: sum x 64 / 32768.
void PutMono(const int32_t* sums, int32_t count, float* out)
{
    for (int32_t i = 0; i < count; ++i) out[i] = static_cast<float>(sums[i]) / 512.0f;
}

// One stereo channel in hundredths of a sum: its own side weighed 100 + s,
// the other 100 - s.  Separation 0 gives each channel the mono sum, 100 its
// own side twice, so neither reaches beyond the mono range.
void PutStereo(const int32_t* left, const int32_t* right, int32_t count, int32_t separation, int16_t* out)
{
    // Worked example: left 100, right 50, separation 50 gives near 150, far 50, so l = (15000 +
    // 2500) * 64 / 100 = 11200 and r = (5000 + 7500) * 64 / 100 = 8000.
    const int32_t near = 100 + separation, far = 100 - separation;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t l = (near * left[i] + far * right[i]) * 64 / 100;
        const int32_t r = (far * left[i] + near * right[i]) * 64 / 100;
        // Two loud sides added together can pass the 16-bit range, so each channel is clamped
        // rather than wrapped.
        out[2 * i] = static_cast<int16_t>(std::clamp(l, -32768, 32767));
        out[2 * i + 1] = static_cast<int16_t>(std::clamp(r, -32768, 32767));
    }
}

void PutStereo(const int32_t* left, const int32_t* right, int32_t count, int32_t separation, float* out)
{
    const int32_t near = 100 + separation, far = 100 - separation;
    for (int32_t i = 0; i < count; ++i) {
        // 51200 is 100 (the hundredths of the weights) times 512 (the mono float scale), so
        // separation 0 gives exactly the mono float value on both channels.
        out[2 * i] = static_cast<float>(near * left[i] + far * right[i]) / 51200.0f;
        out[2 * i + 1] = static_cast<float>(far * left[i] + near * right[i]) / 51200.0f;
    }
}

// As new does: a build without exceptions (the browser's) ends here instead.
[[noreturn]] void OutOfMemory()
{
#if defined(__cpp_exceptions)
    throw std::bad_alloc();
#else
    std::abort();
#endif
}

} // namespace

// The order matters: the shared bank and the size are checked before anything is copied, the song
// is parsed from this handle's own copy of the bytes, and only then is the mixer sized and
// playback started on subsong 0.
int ZelkSong::Load(const uint8_t* data, size_t size, std::string& error)
{
    const WaveformBank* bank = SharedBank();
    if (!bank) OutOfMemory();
    // LoadSong takes an int32_t length, so a larger file could not be handed to it.
    if (size > static_cast<size_t>(INT32_MAX)) {
        error = "not a playable song: larger than 2 GiB";
        return ZELK_ERROR_REFUSED;
    }
    // The copy is kept for the handle's lifetime: the Measure calls and Storage parse it again
    // later.
    bytes.assign(data, data + size);
    player.SetWaveformBank(bank);
    if (!player.LoadSong(bytes.data(), static_cast<int32_t>(bytes.size()))) {
        error = "not a playable song: " + player.LoadFailure();
        return ZELK_ERROR_REFUSED;
    }
    // A failed Init here is treated like a failed allocation.
    if (!mixer.Init(ZELK_DEFAULT_SAMPLE_RATE, 16, kFramesPerBlock, 1.0f)) OutOfMemory();
    mixer.player = &player;
    player.InitSubsong(0);
    StartPlayback(0);
    return ZELK_OK;
}

void ZelkSong::StartPlayback(int32_t index)
{
    subsong = index;
    // Pass counting restarts at the player's current position. A nextFrame at the block's end
    // marks the current block as used up, so the next Render mixes a fresh one.
    mixer.StartPasses(player, MaxPassTicks(player.song));
    nextFrame = BlockLength();
    seekRowPending = false;
}

int ZelkSong::SetSampleRate(int32_t rate)
{
    if (rate < ZELK_MIN_SAMPLE_RATE || rate > ZELK_MAX_SAMPLE_RATE) return ZELK_ERROR_RANGE;
    if (rate == mixer.sampleRate) return ZELK_OK;
    // If this Init fails, the mixer is left without a buffer and BlockLength() is zero. Render and
    // SeekFrame then return ZELK_ERROR_MEMORY until an Init succeeds.
    if (!mixer.Init(rate, 16, kFramesPerBlock, 1.0f)) return ZELK_ERROR_MEMORY;
    // The rest of the block mixed at the old rate is dropped.
    nextFrame = BlockLength();
    return ZELK_OK;
}

int ZelkSong::SetChannels(int32_t count)
{
    if (count != 1 && count != 2) return ZELK_ERROR_RANGE;
    if (count == channels) return ZELK_OK;
    channels = count;
    // The flag takes effect in the next RenderBuffer, which clears the right sums and routes
    // voices 1 and 2 to them.
    mixer.stereo = count == 2;
    nextFrame = BlockLength(); // the block was mixed for the other layout
    return ZELK_OK;
}

int ZelkSong::SetSeparation(int32_t percent)
{
    if (percent < 0 || percent > 100) return ZELK_ERROR_RANGE;
    // Separation is applied only when sums are converted to output, so it changes even the rest of
    // an already mixed block.
    separation = percent;
    return ZELK_OK;
}

int ZelkSong::SetInterpolation(int32_t on)
{
    if (on != 0 && on != 1) return ZELK_ERROR_RANGE;
    // The current block is not mixed again, so the new setting is heard from the next block on.
    mixer.SetParameter(static_cast<int32_t>(SampleMixer::ParamInterpolation), on);
    return ZELK_OK;
}

int ZelkSong::SetMuteMask(uint32_t mask)
{
    // Only the four voices have bits, 0 to 3. Like interpolation, a new mask is heard from the
    // next block.
    if (mask > 15) return ZELK_ERROR_RANGE;
    mixer.muteMask = mask;
    return ZELK_OK;
}

int ZelkSong::SetPasses(int32_t passes)
{
    if (passes < 0 || passes > kMaxPasses) return ZELK_ERROR_RANGE;
    // Zero means no limit: Ended() never becomes true while passLimit is 0.
    passLimit = passes;
    return ZELK_OK;
}

int ZelkSong::SelectSubsong(int32_t index)
{
    if (!player.InitSubsong(index)) return ZELK_ERROR_RANGE;
    StartPlayback(index);
    return ZELK_OK;
}

int ZelkSong::SeekPosition(int32_t position)
{
    // The position is taken within the current subsong.
    if (!player.StartAt(subsong, position)) return ZELK_ERROR_RANGE;
    StartPlayback(subsong);
    return ZELK_OK;
}

int ZelkSong::Restart(int32_t index)
{
    if (!player.StartAsLoaded(index)) return ZELK_ERROR_RANGE;
    // Resetting the phases makes a restart mix the same samples each time, which SeekFrame relies
    // on to land where straight playback would.
    mixer.ResetPhases();
    StartPlayback(index);
    return ZELK_OK;
}

// Whole blocks are played without mixing; the block holding the frame is
// rendered, so that the frames from it on are the mixed ones.
int64_t ZelkSong::SeekFrame(int64_t frame)
{
    if (frame < 0) return ZELK_ERROR_RANGE;
    if (BlockLength() == 0) return ZELK_ERROR_MEMORY; // a rate change ran out of memory
    // Example: with a BlockLength() of 1764, frame 4000 skips 2 blocks unheard, renders the third
    // and starts handing out at its frame 472.
    Restart(subsong);
    const int64_t blockLength = BlockLength();
    const int64_t blocks = frame / blockLength;
    for (int64_t b = 0; b < blocks; ++b) {
        // When the last pass ends early, the frame reached is returned instead of the one asked
        // for.
        if (Ended()) return b * blockLength;
        mixer.SkipBlock();
    }
    if (Ended()) return blocks * blockLength;
    // Rows begun before the rendered block leave the last of them as the row sounding at the seek
    // point.
    seekRow = mixer.LastRow();
    mixer.RenderBuffer();
    nextFrame = static_cast<int32_t>(frame - blocks * blockLength);
    nextBlockRow = 0;
    // Rows starting at or before the seek frame are consumed here and the latest becomes the
    // reported row. Those after it are left for NoteBlockRows.
    while (nextBlockRow < mixer.BufferRowCount() && mixer.BufferRow(nextBlockRow).frame <= nextFrame) {
        seekRow = mixer.BufferRow(nextBlockRow++);
    }
    // The next Render notes seekRow at its first output frame, so the caller learns which row it
    // landed in.
    seekRowPending = true;
    return frame;
}

int ZelkSong::Jump(int32_t position, int32_t row)
{
    // Unlike SeekPosition, the jump keeps the subsong and the voices' phases; only pass counting
    // restarts from the target.
    if (!player.JumpTo(position, row)) return ZELK_ERROR_RANGE;
    mixer.StartPasses(player, MaxPassTicks(player.song));
    nextFrame = BlockLength();
    seekRowPending = false;
    return ZELK_OK;
}

int ZelkSong::SetPositionLoop(int32_t position)
{
    return player.LoopPosition(position) ? ZELK_OK : ZELK_ERROR_RANGE;
}

int ZelkSong::Replace(const uint8_t* data, size_t size, std::string& error)
{
    if (size > static_cast<size_t>(INT32_MAX)) {
        error = "not a playable song: larger than 2 GiB";
        return ZELK_ERROR_REFUSED;
    }
    std::vector<uint8_t> fresh(data, data + size);
    SongPlayer parsed;
    parsed.SetWaveformBank(SharedBank());
    // Parsing into a separate player first means a refused file leaves the playing song and its
    // bytes untouched.
    if (!parsed.LoadSong(fresh.data(), static_cast<int32_t>(fresh.size()))) {
        error = "not a playable song: " + parsed.LoadFailure();
        return ZELK_ERROR_REFUSED;
    }
    // From here on nothing allocates: the new version takes the old one's
    // place under the running sequencer, voices and mixer.
    bytes.swap(fresh);
    player.ReplaceSong(std::move(parsed.song));
    // subsongCount is the highest subsong index (Info adds one), so an index above it falls back
    // to subsong 0.
    if (subsong > player.song.subsongCount) subsong = 0;
    return ZELK_OK;
}

void ZelkSong::Stop()
{
    player.Stop();
    // Discarding the block makes the next Render mix one in which the stop is heard.
    nextFrame = BlockLength(); // the rest of the block is the song going on
    seekRowPending = false;
}

int ZelkSong::Audition(int32_t voice, int32_t note, int32_t instrument)
{
    return player.Audition(voice, note, instrument) ? ZELK_OK : ZELK_ERROR_RANGE;
}

int ZelkSong::Release(int32_t voice)
{
    return player.ReleaseNote(voice) ? ZELK_OK : ZELK_ERROR_RANGE;
}

bool ZelkSong::Ended() const
{
    // A stopped player is never counted as ended, and a pass limit of 0 never ends.
    return !player.IsStopped() && passLimit > 0 && mixer.PassesDone() >= passLimit;
}

template <typename Sample>
int32_t ZelkSong::RenderFrames(Sample* out, int32_t frames)
{
    // Row starts are reset on every call, so RowStarts describes only the frames of the latest
    // Render.
    rowCount = 0;
    int32_t done = 0;
    while (done < frames) {
        if (nextFrame == BlockLength()) {
            // The block in which the last pass ends is handed out whole.
            if (Ended()) break;
            mixer.RenderBuffer();
            nextFrame = 0;
            nextBlockRow = 0;
        }
        // A chunk ends either at the caller's request or at the block's end, whichever comes
        // first.
        const int32_t count = std::min(frames - done, BlockLength() - nextFrame);
        // A position of -1 means no row had begun before the seek point, so nothing is noted.
        if (seekRowPending && seekRow.position >= 0) NoteRow(done, seekRow.position, seekRow.row);
        seekRowPending = false;
        // The shift turns block frames into output frames. Example: nextFrame 1000, done 0, count
        // 764: a row at block frame 1200 is noted at output frame 200, and one at 1800 waits for a
        // later chunk.
        NoteBlockRows(nextFrame + count, done - nextFrame);
        const int32_t* left = mixer.mixBuffer.get() + nextFrame;
        if (channels == 1) {
            PutMono(left, count, out);
        } else {
            PutStereo(left, mixer.rightSums.get() + nextFrame, count, separation, out);
        }
        // Stereo output is interleaved, so out moves two samples per frame.
        out += count * channels;
        nextFrame += count;
        done += count;
    }
    return done;
}

void ZelkSong::NoteBlockRows(int32_t before, int32_t shift)
{
    // nextBlockRow survives between calls, so each row of a block is noted once, however the block
    // is split across Render calls.
    for (; nextBlockRow < mixer.BufferRowCount() && mixer.BufferRow(nextBlockRow).frame < before; ++nextBlockRow) {
        const RoutedMixer::RowStart& begun = mixer.BufferRow(nextBlockRow);
        NoteRow(begun.frame + shift, begun.position, begun.row);
    }
}

void ZelkSong::NoteRow(int32_t frame, int32_t position, int32_t row)
{
    // The row starts form a ring of kMaxRowStarts entries. Once rowCount passes it, the oldest
    // entries are overwritten.
    rowStarts[rowCount % kMaxRowStarts] = zelk_row_start{frame, position, row};
    if (rowCount < INT32_MAX) rowCount += 1;
}

int32_t ZelkSong::RowStarts(zelk_row_start* out, int32_t count) const
{
    const int32_t kept = std::min(rowCount, kMaxRowStarts);
    const int32_t given = std::min(count, kept);
    // The newest `given` entries come out oldest first. Example: rowCount 5 and count 3 read ring
    // slots 2, 3 and 4.
    for (int32_t k = 0; k < given; ++k) out[k] = rowStarts[(rowCount - given + k) % kMaxRowStarts];
    return given;
}

int32_t ZelkSong::Render(int16_t* out, int32_t frames)
{
    return BlockLength() > 0 ? RenderFrames(out, frames) : ZELK_ERROR_MEMORY; // a rate change ran out of memory
}

int32_t ZelkSong::Render(float* out, int32_t frames)
{
    return BlockLength() > 0 ? RenderFrames(out, frames) : ZELK_ERROR_MEMORY;
}

int ZelkSong::Probe(const uint8_t* data, size_t size)
{
    // Only the header bytes are examined, so a truncated or large file can be probed cheaply.
    const auto length = static_cast<int64_t>(std::min<size_t>(size, zelk::kHeaderSize));
    return SongPlayer::CheckHeader(data, length) == SongPlayer::HeaderFault::None ? ZELK_OK : ZELK_ERROR_REFUSED;
}

zelk_info ZelkSong::Info() const
{
    const SongData& song = player.song;
    zelk_info info{};
    info.format_version = song.version;
    info.ticks_per_second = 50 * song.tickRateMultiplier;
    info.position_count = song.positionCount;
    info.restart_position = song.restartPosition;
    // The song stores its highest track and highest subsong indices, hence the + 1 here and below.
    info.track_count = song.highestTrack + 1;
    info.track_length = song.trackLength;
    info.instrument_count = song.instrumentCount;
    info.subsong_count = song.subsongCount + 1;
    return info;
}

int ZelkSong::Measure(int32_t index, int32_t passes, zelk_length& length) const
{
    // Every pass stops at the ten-minute cap, so this budget is never reached.
    const int result = MeasureWithin(index, passes, INT64_MAX, length);
    // MeasureWithin returns the number of whole passes, which this call reduces to ZELK_OK.
    return result < 0 ? result : ZELK_OK;
}

int ZelkSong::MeasureWithin(int32_t index, int32_t passes, int64_t tickBudget, zelk_length& length) const
{
    if (index < 0 || index > player.song.subsongCount || passes < 1 || passes > kMaxPasses || tickBudget < 0) {
        return ZELK_ERROR_RANGE;
    }
    // A scratch player parsed from the stored bytes is measured, so playback, its passes and its
    // rows are left untouched.
    SongPlayer scratch;
    scratch.SetWaveformBank(SharedBank());
    if (!scratch.LoadSong(bytes.data(), static_cast<int32_t>(bytes.size())) || !scratch.InitSubsong(index)) {
        return ZELK_ERROR_REFUSED; // loaded once already: cannot happen
    }
    return MeasureOn(scratch, passes, tickBudget, length);
}

int ZelkSong::MeasureFrom(int32_t position, int32_t row, int32_t passes, int64_t tickBudget, zelk_length& length) const
{
    if (position < 0 || position >= player.song.positionCount || row < 0 || row >= player.song.trackLength ||
        passes < 1 || passes > kMaxPasses || tickBudget < 0) {
        return ZELK_ERROR_RANGE;
    }
    SongPlayer scratch;
    scratch.SetWaveformBank(SharedBank());
    if (!scratch.LoadSong(bytes.data(), static_cast<int32_t>(bytes.size())) || !scratch.InitSubsong(0) ||
        !scratch.JumpTo(position, row)) {
        return ZELK_ERROR_REFUSED; // loaded once already: cannot happen
    }
    return MeasureOn(scratch, passes, tickBudget, length);
}

int ZelkSong::MeasureOn(SongPlayer& scratch, int32_t passes, int64_t tickBudget, zelk_length& length) const
{
    const int32_t m = scratch.song.tickRateMultiplier;
    const int64_t maxPassTicks = MaxPassTicks(scratch.song);
    zelk_length measured{};
    measured.loops = 1;
    int32_t whole = 0;
    for (; whole < passes; ++whole) {
        // A pass cut short by the budget, not by the ten-minute cap, is not whole.
        const int64_t limit = std::min<int64_t>(maxPassTicks, tickBudget - measured.ticks);
        const PassLength pass = MeasurePass(scratch, limit);
        measured.ticks += pass.ticks;
        // A pass that did not come back and was cut by the budget ends the count. One stopped by
        // the cap still counts, but clears loops.
        if (!pass.looped && limit < maxPassTicks) break;
        if (!pass.looped) measured.loops = 0;
    }
    const int64_t ticksPerBlock = int64_t{kFramesPerBlock} * m;
    // Rendering hands out whole blocks, so ticks are rounded up to blocks. Example: multiplier 1,
    // 2 ticks per block: 5 ticks give 3 blocks.
    measured.frames = (measured.ticks + ticksPerBlock - 1) / ticksPerBlock * BlockLength();
    measured.seconds = static_cast<double>(measured.ticks) / (50.0 * m);
    length = measured;
    return whole;
}

int ZelkSong::MeasureSubsongs(int64_t tickBudget, zelk_pass* passes, int32_t count) const
{
    // The caller's array needs one entry per subsong, which is subsongCount + 1.
    if (tickBudget < 0 || count < player.song.subsongCount + 1) return ZELK_ERROR_RANGE;
    SongPlayer scratch;
    scratch.SetWaveformBank(SharedBank());
    if (!scratch.LoadSong(bytes.data(), static_cast<int32_t>(bytes.size()))) {
        return ZELK_ERROR_REFUSED; // loaded once already: cannot happen
    }
    const int32_t m = scratch.song.tickRateMultiplier;
    const std::vector<PassLength> measured = MeasureSubsongPasses(scratch, tickBudget, MaxPassTicks(scratch.song));
    for (size_t k = 0; k < measured.size(); ++k) {
        passes[k].ticks = measured[k].ticks;
        passes[k].seconds = static_cast<double>(measured[k].ticks) / (50.0 * m);
        // ended is set only when the pass came back round, not when it stopped at a cap or the
        // budget.
        passes[k].ended = measured[k].looped ? 1 : 0;
    }
    return static_cast<int>(measured.size());
}

zelk_storage ZelkSong::Storage() const
{
    // The library took the file, so its header is there.
    const zelk::Header header = zelk::DecodeHeader(bytes.data());
    zelk_storage storage{};
    storage.name_table_offset = header.nameTableOffset;
    storage.track_zero_stored = header.trackZeroStored ? 1 : 0;
    return storage;
}

zelk_playback ZelkSong::Playback() const
{
    zelk_playback playback{};
    playback.subsong = subsong;
    playback.position = player.CurrentPosition();
    playback.row = player.CurrentRow();
    playback.speed = player.CurrentSpeed();
    playback.passes = mixer.PassesDone();
    // The end is reported only after the final block has been handed out in full, matching when
    // Render starts returning short.
    playback.ended = Ended() && nextFrame == BlockLength() ? 1 : 0;
    return playback;
}

zelk_voice ZelkSong::Voice(int32_t n) const
{
    const VoiceState& v = player.voices[n];
    zelk_voice voice{};
    voice.instrument = player.VoiceInstrument(n);
    voice.note = player.SoundingNote(n);
    voice.volume = v.outputVolume;
    voice.period = v.outputPeriod;
    voice.waveform = v.waveformType;
    // Only as many bytes as voice.samples holds are copied from the voice's output waveform.
    std::memcpy(voice.samples, v.outputWaveform, sizeof voice.samples);
    return voice;
}
