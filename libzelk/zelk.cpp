// The C entry points: each checks its arguments, turns an allocation failure
// into ZELK_ERROR_MEMORY (nothing is thrown across the interface) and calls
// the handle's ZelkSong.
#include "zelk/zelk.h"

#include "libzelk/ZelkSong.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

// Wraps ZelkSong so the C handle type is complete here. zelk_open allocates it through make_unique
// and zelk_close deletes it, so every handle's lifetime runs from one to the other.
struct zelk_song {
    ZelkSong song;
};

namespace {

// Two levels of macro make the version macros expand to their numbers before # turns them into
// text. With one level the macro names themselves would be stringized. The result is a single
// literal of three numbers joined by dots.
#define ZELK_TEXT(x) #x
#define ZELK_VERSION_TEXT(major, minor, patch) ZELK_TEXT(major) "." ZELK_TEXT(minor) "." ZELK_TEXT(patch)

// snprintf cuts the reason to size - 1 characters and always ends it with a terminator. Passing
// "%s" keeps any % in the reason from being read as a format. A null buffer or a zero size writes
// nothing.
void WriteError(char* error, size_t size, const std::string& reason)
{
    if (error && size > 0) std::snprintf(error, size, "%s", reason.c_str());
}

// The call's result, or ZELK_ERROR_MEMORY when an allocation failed.  A build
// without exceptions (the browser's) has nothing to catch: a failed
// allocation ends it there, as any other does.
template <typename Call>
int GuardMemory(Call call)
{
#if defined(__cpp_exceptions)
    // Only bad_alloc is caught. Any other exception leaves the call unchanged.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return ZELK_ERROR_MEMORY;
    }
#else
    return call();
#endif
}

} // namespace

const char* zelk_version(void)
{
    return ZELK_VERSION_TEXT(ZELK_VERSION_MAJOR, ZELK_VERSION_MINOR, ZELK_VERSION_PATCH);
}

const char* zelk_error_text(int result)
{
    // Every text is a string literal, so callers never free it. Codes outside the listed ones get
    // "unknown result".
    switch (result) {
    case ZELK_OK: return "no error";
    case ZELK_ERROR_NULL: return "a required pointer is null";
    case ZELK_ERROR_RANGE: return "an argument is out of range";
    case ZELK_ERROR_MEMORY: return "out of memory";
    case ZELK_ERROR_REFUSED: return "not a playable song";
    default: return "unknown result";
    }
}

zelk_song* zelk_open(const void* data, size_t size, char* error, size_t error_size)
{
    std::string reason;
    // Null data with size zero is allowed through to Load as an empty input. Only null data with a
    // nonzero size is turned away here.
    if (!data && size > 0) {
        reason = "no song: the data pointer is null";
    } else {
        zelk_song* opened = nullptr;
        const int result = GuardMemory([&] {
            // The unique_ptr owns the handle until Load returns ZELK_OK. On a refusal or a thrown
            // bad_alloc it frees the handle, and opened stays null.
            auto handle = std::make_unique<zelk_song>();
            const int loaded = handle->song.Load(static_cast<const uint8_t*>(data), size, reason);
            if (loaded == ZELK_OK) opened = handle.release();
            return loaded;
        });
        if (opened) return opened;
        // A memory failure replaces whatever reason Load had already set, so the caller always
        // reads out of memory.
        if (result == ZELK_ERROR_MEMORY) reason = "out of memory";
    }
    WriteError(error, error_size, reason);
    return nullptr;
}

void zelk_close(zelk_song* song)
{
    // Deleting a null pointer does nothing, so closing a null handle is allowed.
    delete song;
}

int zelk_probe(const void* data, size_t size)
{
    // The null-pointer rule matches zelk_open: null data is accepted only when size is zero.
    if (!data && size > 0) return ZELK_ERROR_NULL;
    return ZelkSong::Probe(static_cast<const uint8_t*>(data), size);
}

int zelk_set_sample_rate(zelk_song* song, int rate)
{
    return song ? song->song.SetSampleRate(rate) : ZELK_ERROR_NULL;
}

int zelk_set_channels(zelk_song* song, int channels)
{
    return song ? song->song.SetChannels(channels) : ZELK_ERROR_NULL;
}

int zelk_set_separation(zelk_song* song, int percent)
{
    return song ? song->song.SetSeparation(percent) : ZELK_ERROR_NULL;
}

int zelk_set_interpolation(zelk_song* song, int on)
{
    return song ? song->song.SetInterpolation(on) : ZELK_ERROR_NULL;
}

int zelk_set_mute_mask(zelk_song* song, unsigned mask)
{
    return song ? song->song.SetMuteMask(mask) : ZELK_ERROR_NULL;
}

int zelk_set_passes(zelk_song* song, int passes)
{
    return song ? song->song.SetPasses(passes) : ZELK_ERROR_NULL;
}

int zelk_select_subsong(zelk_song* song, int subsong)
{
    return song ? song->song.SelectSubsong(subsong) : ZELK_ERROR_NULL;
}

int zelk_seek_position(zelk_song* song, int position)
{
    return song ? song->song.SeekPosition(position) : ZELK_ERROR_NULL;
}

int zelk_restart(zelk_song* song, int subsong)
{
    return song ? song->song.Restart(subsong) : ZELK_ERROR_NULL;
}

long long zelk_seek_frame(zelk_song* song, long long frame)
{
    // The result shares one type between frame counts and error codes. A negative value is an
    // error; zero or more is the frame reached.
    if (!song) return ZELK_ERROR_NULL;
    return song->song.SeekFrame(frame);
}

int zelk_jump(zelk_song* song, int position, int row)
{
    return song ? song->song.Jump(position, row) : ZELK_ERROR_NULL;
}

int zelk_set_position_loop(zelk_song* song, int position)
{
    return song ? song->song.SetPositionLoop(position) : ZELK_ERROR_NULL;
}

int zelk_replace(zelk_song* song, const void* data, size_t size, char* error, size_t error_size)
{
    if (!song || (!data && size > 0)) {
        // A null handle is reported before null data, so the message names the handle whenever
        // both are missing.
        WriteError(error, error_size, song ? "no song: the data pointer is null" : "no handle: the song is null");
        return ZELK_ERROR_NULL;
    }
    std::string reason;
    const int result = GuardMemory([&] { return song->song.Replace(static_cast<const uint8_t*>(data), size, reason); });
    if (result == ZELK_ERROR_MEMORY) reason = "out of memory";
    // The error buffer is written only on failure, so a successful replace leaves the caller's
    // text untouched.
    if (result != ZELK_OK) WriteError(error, error_size, reason);
    return result;
}

int zelk_stop(zelk_song* song)
{
    if (!song) return ZELK_ERROR_NULL;
    // Stop has no result of its own, so a valid handle always gets ZELK_OK.
    song->song.Stop();
    return ZELK_OK;
}

int zelk_audition(zelk_song* song, int voice, int note, int instrument)
{
    return song ? song->song.Audition(voice, note, instrument) : ZELK_ERROR_NULL;
}

int zelk_release(zelk_song* song, int voice)
{
    return song ? song->song.Release(voice) : ZELK_ERROR_NULL;
}

int zelk_render_s16(zelk_song* song, int16_t* out, int frames)
{
    // The null test runs first. A null buffer with a negative count therefore returns
    // ZELK_ERROR_NULL, not ZELK_ERROR_RANGE.
    if (!song || (!out && frames != 0)) return ZELK_ERROR_NULL;
    if (frames < 0) return ZELK_ERROR_RANGE;
    return song->song.Render(out, frames);
}

int zelk_render_f32(zelk_song* song, float* out, int frames)
{
    if (!song || (!out && frames != 0)) return ZELK_ERROR_NULL;
    if (frames < 0) return ZELK_ERROR_RANGE;
    return song->song.Render(out, frames);
}

int zelk_get_row_starts(const zelk_song* song, zelk_row_start* starts, int count)
{
    // The same order as the render calls: null is checked before range, and a null array is
    // allowed only for a count of zero.
    if (!song || (!starts && count != 0)) return ZELK_ERROR_NULL;
    if (count < 0) return ZELK_ERROR_RANGE;
    return song->song.RowStarts(starts, count);
}

int zelk_get_info(const zelk_song* song, zelk_info* info)
{
    if (!song || !info) return ZELK_ERROR_NULL;
    *info = song->song.Info();
    return ZELK_OK;
}

const char* zelk_song_name(const zelk_song* song)
{
    // The name points into the handle's own song data, not into a copy.
    return song ? song->song.Song().name.c_str() : nullptr;
}

const char* zelk_instrument_name(const zelk_song* song, int instrument)
{
    // Instruments are numbered from 1 to instrumentCount inclusive, and the number indexes the
    // vector directly. 0 or anything above the count gives null.
    if (!song || instrument < 1 || instrument > song->song.Song().instrumentCount) return nullptr;
    return song->song.Song().instruments[static_cast<size_t>(instrument)].name.c_str();
}

int zelk_subsong_start(const zelk_song* song, int subsong)
{
    if (!song) return ZELK_ERROR_NULL;
    const SongData& data = song->song.Song();
    if (subsong < 0 || subsong > data.subsongCount) return ZELK_ERROR_RANGE;
    // Subsong 0 always starts at position 0; subsong n reads subsongStarts[n - 1]. With
    // subsongCount 2, subsongs 0 to 2 are valid, and subsong 2 reads subsongStarts[1].
    return subsong == 0 ? 0 : data.subsongStarts[static_cast<size_t>(subsong - 1)];
}

int zelk_measure(const zelk_song* song, int subsong, int passes, zelk_length* length)
{
    if (!song || !length) return ZELK_ERROR_NULL;
    // Measuring is const and runs on a player of its own, so it does not move playback. It is
    // guarded because it may throw bad_alloc.
    return GuardMemory([&] { return song->song.Measure(subsong, passes, *length); });
}

int zelk_measure_within(const zelk_song* song, int subsong, int passes, long long tick_budget, zelk_length* length)
{
    if (!song || !length) return ZELK_ERROR_NULL;
    return GuardMemory([&] { return song->song.MeasureWithin(subsong, passes, tick_budget, *length); });
}

int zelk_measure_from(const zelk_song* song, int position, int row, int passes, long long tick_budget,
                      zelk_length* length)
{
    if (!song || !length) return ZELK_ERROR_NULL;
    return GuardMemory([&] { return song->song.MeasureFrom(position, row, passes, tick_budget, *length); });
}

int zelk_measure_subsongs(const zelk_song* song, long long tick_budget, zelk_pass* passes, int count)
{
    // The passes array must be non-null even when count is zero. The count itself is left to
    // MeasureSubsongs.
    if (!song || !passes) return ZELK_ERROR_NULL;
    return GuardMemory([&] { return song->song.MeasureSubsongs(tick_budget, passes, count); });
}

int zelk_get_storage(const zelk_song* song, zelk_storage* out)
{
    if (!song || !out) return ZELK_ERROR_NULL;
    *out = song->song.Storage();
    return ZELK_OK;
}

int zelk_get_playback(const zelk_song* song, zelk_playback* playback)
{
    if (!song || !playback) return ZELK_ERROR_NULL;
    *playback = song->song.Playback();
    return ZELK_OK;
}

int zelk_get_voice(const zelk_song* song, int voice, zelk_voice* out)
{
    if (!song || !out) return ZELK_ERROR_NULL;
    // Voices run from 0 to ZELK_VOICES - 1.
    if (voice < 0 || voice >= ZELK_VOICES) return ZELK_ERROR_RANGE;
    *out = song->song.Voice(voice);
    return ZELK_OK;
}

int zelk_get_position(const zelk_song* song, int position, zelk_position* out)
{
    if (!song || !out) return ZELK_ERROR_NULL;
    const SongData& data = song->song.Song();
    if (position < 0 || position >= data.positionCount) return ZELK_ERROR_RANGE;
    const Position& entry = data.positions[static_cast<size_t>(position)];
    // Each voice's track number and transpose are copied from the position entry into the caller's
    // struct.
    for (int v = 0; v < ZELK_VOICES; ++v) {
        out->track[v] = entry.track[v];
        out->transpose[v] = entry.transpose[v];
    }
    return ZELK_OK;
}

int zelk_get_row(const zelk_song* song, int track, int row, zelk_row* out)
{
    if (!song || !out) return ZELK_ERROR_NULL;
    const SongData& data = song->song.Song();
    // Track numbers run up to highestTrack inclusive, and rows run from 0 to trackLength - 1. Both
    // are checked before tracks is indexed by track, then by row.
    if (track < 0 || track > data.highestTrack || row < 0 || row >= data.trackLength) return ZELK_ERROR_RANGE;
    const TrackStep& step = data.tracks[static_cast<size_t>(track)][static_cast<size_t>(row)];
    *out = zelk_row{step.note, step.instrument, step.command, step.parameter};
    return ZELK_OK;
}
