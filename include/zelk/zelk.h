/* libzelk: plays Zelk tracker songs from any program.
 *
 * Open a song from its bytes, choose the output, and pull samples with
 * zelk_render_s16 or zelk_render_f32.  The default output (mono, 44,100 Hz,
 * 16-bit, no interpolation, one pass) is sample for sample what the music
 * disk and `zelk render` give.
 *
 * Threads: handles are independent, so several may render at once on
 * different threads; one handle must not be used by two threads at once.
 * Functions that take a handle return ZELK_ERROR_NULL for a null one and
 * change nothing when they return an error.
 *
 * Phases: the mixer keeps for each voice where it stands in its waveform
 * (its phase), and the four voices draw noise from one source.  As in the
 * music disk, which carries them from one song to the next, every call keeps
 * them but zelk_restart and zelk_seek_frame, which set them as a newly opened
 * song has them.  So a song started again with zelk_select_subsong,
 * zelk_seek_position or zelk_jump sounds as the disk plays it after a switch,
 * not sample for sample as a newly opened one; zelk_restart gives that.
 *
 * Usable from C99 and C++.
 */
#ifndef ZELK_ZELK_H
#define ZELK_ZELK_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__) && defined(__ELF__)
#define ZELK_API __attribute__((visibility("default")))
#else
#define ZELK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define ZELK_VERSION_MAJOR 1
#define ZELK_VERSION_MINOR 3
#define ZELK_VERSION_PATCH 0

#define ZELK_MIN_SAMPLE_RATE 8000
#define ZELK_MAX_SAMPLE_RATE 192000
#define ZELK_DEFAULT_SAMPLE_RATE 44100
#define ZELK_VOICES 4
#define ZELK_WAVEFORM_LENGTH 640
/* The most bytes zelk_probe reads: the header.  (Since 1.3.) */
#define ZELK_PROBE_SIZE 14
/* The most rows one render call notes for zelk_get_row_starts.  (Since 1.3.) */
#define ZELK_MAX_ROW_STARTS 1024

/* Results: 0 for success, a negative value for an error. */
enum zelk_result {
    ZELK_OK = 0,
    ZELK_ERROR_NULL = -1,   /* a pointer that must be given was null */
    ZELK_ERROR_RANGE = -2,  /* an argument outside its range */
    ZELK_ERROR_MEMORY = -3, /* memory could not be had */
    ZELK_ERROR_REFUSED = -4 /* the bytes are not a playable song */
};

/* Waveforms of a voice. */
enum zelk_waveform {
    ZELK_WAVEFORM_TRIANGLE = 0,
    ZELK_WAVEFORM_SAWTOOTH = 1,
    ZELK_WAVEFORM_SQUARE = 2,
    ZELK_WAVEFORM_NOISE = 3
};

typedef struct zelk_song zelk_song;

/* What a song holds. */
typedef struct zelk_info {
    int format_version;   /* 0 or 1 */
    int ticks_per_second; /* 50, 100, ... 350 */
    int position_count;   /* positions of the order list: 0 .. position_count - 1 */
    int restart_position; /* where the song goes on after its last position */
    int track_count;
    int track_length;     /* rows of every track */
    int instrument_count; /* instruments 1 .. instrument_count */
    int subsong_count;    /* subsongs 0 .. subsong_count - 1; 0 is the whole song */
} zelk_info;

/* How long some passes of a subsong last.  A pass ends when the song comes
 * back to a position it has already played, or after ten minutes. */
typedef struct zelk_length {
    long long ticks;
    double seconds;
    long long frames; /* at the handle's sample rate, as zelk_render gives them */
    int loops;        /* 1 when every pass came back; 0 when one ran ten minutes */
} zelk_length;

/* Where the song stands, as of the last tick rendered.  Rendering runs up to
 * 40 ms ahead of the frames handed out; zelk_get_row_starts tells the row
 * heard. */
typedef struct zelk_playback {
    int subsong;
    int position; /* in the order list */
    int row;      /* in the position's tracks */
    int speed;    /* ticks per row */
    int passes;   /* passes completed since the subsong or the seek started */
    int ended;    /* 1 once the last pass asked for has been handed out */
} zelk_playback;

/* One voice as of the last tick rendered. */
typedef struct zelk_voice {
    int instrument;                            /* 1 .. instrument_count; 0 before the first (and after zelk_release) */
    int note;                                  /* sounding note 1 .. 60 (before slides and vibrato); 0 none */
    int volume;                                /* 0 .. 64 */
    int period;                                /* 113 .. 3424 clock ticks per sample; 0 before the first note */
    int waveform;                              /* a zelk_waveform */
    signed char samples[ZELK_WAVEFORM_LENGTH]; /* the waveform the voice loops */
} zelk_voice;

/* One entry of the order list: what each voice plays there. */
typedef struct zelk_position {
    int track[ZELK_VOICES];     /* 0 .. track_count - 1 */
    int transpose[ZELK_VOICES]; /* semitones added to the track's notes, -128 .. 127 */
} zelk_position;

/* One row of a track as the song stores it, before any transpose. */
typedef struct zelk_row {
    int note;       /* 1 .. 63 (60 is the highest played); 0 none */
    int instrument; /* 1 .. instrument_count; 0 none */
    int command;    /* 0 .. 15 */
    int parameter;  /* 0 .. 255 */
} zelk_row;

/* How the file stores the song, beyond what it holds.  (Since 1.2.) */
typedef struct zelk_storage {
    int name_table_offset; /* where the names start in the file */
    int track_zero_stored; /* 0 when track 0 is empty and left out of the file */
} zelk_storage;

/* One pass of a subsong as zelk_measure_subsongs found it.  (Since 1.2.) */
typedef struct zelk_pass {
    long long ticks; /* of the pass, or as many as were measured when it did not end */
    double seconds;
    int ended; /* 1 when the pass came back; 0 when its share of the
                        budget or ten minutes ran out first */
} zelk_pass;

/* A row of the song that began to sound in the frames a render call gave.
 * (Since 1.3.) */
typedef struct zelk_row_start {
    int frame;    /* 0 .. frames - 1 of that call */
    int position; /* in the order list */
    int row;      /* in the position's tracks */
} zelk_row_start;

/* "1.3.0" */
ZELK_API const char* zelk_version(void);
/* A short text for a zelk_result. */
ZELK_API const char* zelk_error_text(int result);

/* Opens a song from size bytes at data; the library keeps its own copy.  On
 * refusal returns null and, when error is not null, writes a one-line reason
 * of at most error_size bytes (terminated) into it. */
ZELK_API zelk_song* zelk_open(const void* data, size_t size, char* error, size_t error_size);
/* Frees a song; null does nothing. */
ZELK_API void zelk_close(zelk_song* song);
/* Whether zelk_open would take a file that starts with these size bytes, as
 * far as the header tells (at most ZELK_PROBE_SIZE bytes are read): ZELK_OK
 * when it would read on, ZELK_ERROR_REFUSED when the header alone refuses the
 * file (fewer bytes than a header, no "ZLK", an unknown version, no
 * positions, no rows, a restart beyond the last position).  The rest of the
 * file may still be refused; zelk_open says why.  For type finders: cheap,
 * allocates nothing.  (Since 1.3.) */
ZELK_API int zelk_probe(const void* data, size_t size);

/* The output.  Each may be changed at any time.  Rate and channels drop what
 * is left of the 40 ms block being handed out; mute and interpolation apply
 * from the next block; separation applies at once. */
ZELK_API int zelk_set_sample_rate(zelk_song* song, int rate);  /* 8000 .. 192000 */
ZELK_API int zelk_set_channels(zelk_song* song, int channels); /* 1, or 2 interleaved left, right */
/* Stereo panning: voices 0 and 3 left, 1 and 2 right.  100 (the default)
 * parts them fully, 0 gives both channels the mono mix. */
ZELK_API int zelk_set_separation(zelk_song* song, int percent);  /* 0 .. 100 */
ZELK_API int zelk_set_interpolation(zelk_song* song, int on);    /* 0 or 1 */
ZELK_API int zelk_set_mute_mask(zelk_song* song, unsigned mask); /* bit n mutes voice n; 0 .. 15 */
/* End of song: 0 loops for ever; n stops after n passes (the default is 1). */
ZELK_API int zelk_set_passes(zelk_song* song, int passes); /* 0 .. 65535 */

/* --- Where the song plays, and playing it by hand -------------------------
 * For players (subsongs, seeking) and editors (playing from a row or a
 * position over and over, a new version while it plays, notes by hand).
 * Each says whether it keeps the mixer's phases (see the top of this file). */

/* Starts a subsong from its beginning (0 is the whole song); keeps the
 * phases.  Ends a stop and a position loop. */
ZELK_API int zelk_select_subsong(zelk_song* song, int subsong);
/* Starts the current subsong afresh at a position of the order list; keeps
 * the phases.  Ends a stop and a position loop. */
ZELK_API int zelk_seek_position(zelk_song* song, int position);
/* Starts a subsong (0 .. subsong_count - 1) exactly as a newly opened song
 * starts it: the sequencer, the voices, the mixer's phases and the noise as
 * zelk_open leaves them, without reading the song's bytes again; after any
 * playing, replacing and auditioning, the frames rendered from here are those
 * of the song opened anew with the same output settings.  The output
 * settings and the pass count stay; a stop and a position loop end.
 * (Since 1.3.) */
ZELK_API int zelk_restart(zelk_song* song, int subsong);
/* Moves to a frame (>= 0) of the current subsong, counted from its start at
 * the current sample rate: zelk_render then gives, sample for sample, what a
 * render from zelk_restart gives from that frame on.  Sets the phases as
 * that render leaves them.  The song is played up to there without mixing
 * it, at a tenth of the work of rendering up to there or less (libzelk(3)
 * gives figures).  Returns the frame it stands at:
 * frame, or the end of the last pass asked for where that comes first (a
 * render then gives 0); or an error.  A stop and a position loop end.
 * (Since 1.3.) */
ZELK_API long long zelk_seek_frame(zelk_song* song, long long frame);
/* Moves the playback to a row of a position as a jump in the song would:
 * the voices sound on and the speed stays.  What is left of the 40 ms block
 * being handed out is dropped, and the passes are counted from there.  Keeps
 * the phases, and a position loop.  (Since 1.1.) */
ZELK_API int zelk_jump(zelk_song* song, int position, int row);
/* Plays position 0 .. position_count - 1 over and over, as a tracker plays a
 * pattern: from the next position change on, wherever the song would go on
 * (after the position's last row, at a jump or a break) it goes on at that
 * position instead, at the row a break names, without a seam; a pass ends
 * each time it comes back.  -1 ends the loop and the song goes on as written
 * from where it stands.  To play a position looped from its first row: set
 * the loop, then zelk_jump(song, position, 0) (after zelk_restart, for the
 * voices as a new song has them).  zelk_get_playback tells the position as
 * it is, never a copy.  Keeps the phases.  (Since 1.3.) */
ZELK_API int zelk_set_position_loop(zelk_song* song, int position);
/* Puts another version of the song (size bytes at data, copied) in place of
 * the one playing, for a song being written: the output settings, the pass
 * count and where the playback stands (subsong, position, row, speed, the
 * voices as they sound, a position loop) carry over, and what is left of the
 * 40 ms block being handed out plays first, so the music goes on without a
 * gap.  Where the new version lacks the position the playback goes on at its
 * restart position (or the looped one), row 0; where it lacks the row, at
 * row 0; where it lacks the subsong, as subsong 0; where it lacks the looped
 * position, its last position is looped; a voice whose instrument it lacks
 * falls silent until its next instrument.  Keeps the phases.  On refusal the
 * old version plays on unchanged, and error gets the reason as from
 * zelk_open.  (Since 1.1.) */
ZELK_API int zelk_replace(zelk_song* song, const void* data, size_t size, char* error, size_t error_size);
/* Stops the song: the sequencer stands still where it is and the song's
 * notes fall silent.  A stopped song never ends: zelk_render gives every
 * frame asked for, silence but for the notes of zelk_audition.
 * zelk_select_subsong, zelk_seek_position, zelk_restart, zelk_seek_frame and
 * zelk_jump start it again (the jump from a stopped song starts with the
 * voices silent).  What is left of the 40 ms block being handed out is
 * dropped.  Keeps the phases.  (Since 1.2.) */
ZELK_API int zelk_stop(zelk_song* song);
/* Plays note 1 .. 60 of instrument 1 .. instrument_count on voice 0 .. 3 at
 * once, as a row of the voice's track holding that note and instrument
 * starts it: the instrument's envelope, vibrato, modulations and sequence
 * run as in the song, and the voice's transpose of the position playing
 * applies (a stopped song has none).  On a playing song the note takes the
 * voice from the song's note there; the song's rows go on acting on the
 * voice as on any note of its own, and its next instrument there takes the
 * voice back; the other voices play on as they would (but for noise, which
 * every voice draws from one source).  Muting the voice mutes the note too.
 * The note sounds from the next 40 ms block on.  Keeps the phases.
 * (Since 1.2.) */
ZELK_API int zelk_audition(zelk_song* song, int voice, int note, int instrument);
/* Lets the note on voice 0 .. 3 go, as a key let go: its instrument's
 * release from the level where it stands, over the instrument's release
 * length; then the voice is silent (at once for an instrument with no
 * release), zelk_voice shows instrument 0, until a row or an audition starts
 * an instrument there.  Works on the song's own notes as well; a silent
 * voice stays silent.  Keeps the phases.  (Since 1.2.) */
ZELK_API int zelk_release(zelk_song* song, int voice);

/* --- Rendering -------------------------------------------------------------- */

/* Renders up to frames frames into out (frames x channels samples) and
 * returns how many it gave: fewer than asked only at the end of the last
 * pass, then 0.  A negative result is an error. */
ZELK_API int zelk_render_s16(zelk_song* song, int16_t* out, int frames);
/* The same as floats: the 16-bit sample / 32768, not clipped. */
ZELK_API int zelk_render_f32(zelk_song* song, float* out, int frames);
/* The heard row: the rows that began to sound in the frames the last render
 * call gave, in order, each with the frame of that call it begins at (the
 * first frame of the tick on which the sequencer played it; with speed 0 a
 * row plays again on every tick).  After zelk_seek_frame the first render's
 * list starts with the row playing at its first frame, at frame 0, though it
 * began before.  Writes the last count (>= 0) of them into starts and
 * returns how many it wrote.  One render call notes at most
 * ZELK_MAX_ROW_STARTS rows, the last ones (no song begins more than 350 rows
 * a second, at any rate); noting them allocates nothing.
 * (Since 1.3.) */
ZELK_API int zelk_get_row_starts(const zelk_song* song, zelk_row_start* starts, int count);

/* Read-outs. */
ZELK_API int zelk_get_info(const zelk_song* song, zelk_info* info);
ZELK_API const char* zelk_song_name(const zelk_song* song); /* null for a null handle */
/* Name of instrument 1 .. instrument_count; null outside. */
ZELK_API const char* zelk_instrument_name(const zelk_song* song, int instrument);
/* The position a subsong starts at (>= 0), or an error. */
ZELK_API int zelk_subsong_start(const zelk_song* song, int subsong);
/* Measures passes passes (1 .. 65535) of a subsong from its start, apart
 * from the playback.  Each pass may run ten minutes of song, so many passes
 * can take an hour of work: zelk_measure_within bounds that. */
ZELK_API int zelk_measure(const zelk_song* song, int subsong, int passes, zelk_length* length);
/* zelk_measure within tick_budget ticks (>= 0) of work in all: returns how
 * many of the passes it measured in full (passes when the budget sufficed),
 * or an error.  length holds what was measured, the last pass as far as it
 * got; loops counts the whole passes only.  (Since 1.2.) */
ZELK_API int zelk_measure_within(const zelk_song* song, int subsong, int passes, long long tick_budget,
                                 zelk_length* length);
/* zelk_measure_within from a row of a position instead of a subsong's start:
 * the song started, then jumped there (at the default speed, the voices
 * silent), as a player starting there plays it; the frames are those
 * zelk_render gives after zelk_restart and zelk_jump.  (Since 1.3.) */
ZELK_API int zelk_measure_from(const zelk_song* song, int position, int row, int passes, long long tick_budget,
                               zelk_length* length);
ZELK_API int zelk_get_playback(const zelk_song* song, zelk_playback* playback);
ZELK_API int zelk_get_voice(const zelk_song* song, int voice, zelk_voice* out); /* voice 0 .. 3 */
/* One pass of every subsong from its start, apart from the playback, all of
 * them within tick_budget ticks (>= 0) of work: each subsong in turn gets an
 * equal share of what is left, at most ten minutes.  passes holds count
 * entries, at least subsong_count; returns how many it filled, one per
 * subsong, or an error.  A song can take minutes to measure in full; the
 * budget bounds that, and the entries say how far it got.  (Since 1.2.) */
ZELK_API int zelk_measure_subsongs(const zelk_song* song, long long tick_budget, zelk_pass* passes, int count);
/* The name table offset and the track-0 flag of the file.  (Since 1.2.) */
ZELK_API int zelk_get_storage(const zelk_song* song, zelk_storage* out);
/* Entry 0 .. position_count - 1 of the order list.  (Since 1.1.) */
ZELK_API int zelk_get_position(const zelk_song* song, int position, zelk_position* out);
/* Row 0 .. track_length - 1 of track 0 .. track_count - 1.  (Since 1.1.) */
ZELK_API int zelk_get_row(const zelk_song* song, int track, int row, zelk_row* out);

#ifdef __cplusplus
}
#endif

#endif
