/* zelkdec: plays Zelk songs through libzelk.
 *
 * It stands on the non-stream audio decoder base class: a song is a
 * whole file that libzelk opens from its bytes, and the base class already
 * gathers the file, answers position and duration queries, turns subsongs
 * into a table of contents and carries the loop count.  Only libzelk's
 * public interface is used.
 *
 * libzelk plays its passes one after another without going back in time, so
 * the element offers the steady output mode alone: the position grows
 * through every pass and the stream ends after the last one.
 *
 * Seeking and changing subsong work on the song as opened: zelk_restart
 * starts a subsong as a newly opened song starts it, and zelk_seek_frame
 * plays up to a frame without mixing it, so what follows is, sample for
 * sample, what playing from the start gives there.
 *
 * Every length is measured within a budget of ticks: a valid song can have
 * 255 subsongs whose passes run ten minutes each at 350 ticks a second, and
 * players give up on a file that takes seconds to open.  A seek lands in
 * the first or the second pass, where the later passes repeat it, so its
 * cost does not grow with the loop count.
 *
 * For players that follow the song as a tracker does, the element posts,
 * when asked to, a message for every row as it begins: see post_rows.
 */
#include "gstzelkdec.h"

#include <gst/audio/audio.h>
#include <zelk/zelk.h>

#define ZELK_CAPS "audio/x-zelk"
/* Frames per buffer handed downstream. */
#define ZELK_BUFFER_FRAMES 4096
/* A pass ends after ten minutes at the latest. */
#define ZELK_MAX_PASS_SECONDS 600
/* The ticks the table of contents may measure: every subsong's first pass
 * (and, when looping, its second) in an equal share of what is left.  About
 * a tenth of a second of work at the highest tick rate. */
#define ZELK_LIST_TICKS 200000

GST_DEBUG_CATEGORY_STATIC(zelkdec_debug);
#define GST_CAT_DEFAULT zelkdec_debug

/* The passes of a subsong in ticks, -1 where a measurement has not been
 * made or ran out of its budget.  The passes after the second last as long
 * as the second. */
typedef struct {
    gint64 first;
    gint64 later;
} ZelkPasses;

struct _GstZelkDec {
    GstNonstreamAudioDecoder parent;
    zelk_song* song;
    int rate;
    int channels;
    gboolean floats;
    int ticks_per_second;
    int subsong;
    int subsong_count;
    ZelkPasses* passes;     /* one a subsong */
    int num_loops;          /* as the base class counts them: -1 for ever, n plays n + 1 passes */
    guint64 played;         /* frames heard since the subsong started, the passes a seek skipped among them */
    guint64 skipped_passes; /* later passes a seek skipped, landing in the same place of the second */
    gint post_rows;         /* the property; atomic */
    /* The rows begun in the buffer being handed downstream and the frame it
     * starts at, for post_rows: decode writes them and the push that
     * follows reads them, both in the streaming thread. */
    zelk_row_start rows[ZELK_MAX_ROW_STARTS];
    int row_count;
    guint64 rows_from;
};

struct _GstZelkDecClass {
    GstNonstreamAudioDecoderClass parent_class;
};

G_DEFINE_TYPE_WITH_CODE(GstZelkDec, gst_zelk_dec, GST_TYPE_NONSTREAM_AUDIO_DECODER,
                        GST_DEBUG_CATEGORY_INIT(zelkdec_debug, "zelkdec", 0, "Zelk song decoder"))
GST_ELEMENT_REGISTER_DEFINE(zelkdec, "zelkdec", GST_RANK_PRIMARY, GST_TYPE_ZELK_DEC)

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(ZELK_CAPS));

/* The caps as GStreamer writes them. */
/* clang-format off */
static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) { " GST_AUDIO_NE(S16) ", " GST_AUDIO_NE(F32) " }, "
                    "layout = (string) interleaved, rate = (int) [ 8000, 192000 ], channels = (int) [ 1, 2 ]"));
/* clang-format on */

static GstClockTime frames_to_time(const GstZelkDec* self, guint64 frames)
{
    return gst_util_uint64_scale_int(frames, GST_SECOND, self->rate);
}

/* libzelk counts passes, the base class loops after the first. */
static int passes_of(int num_loops)
{
    if (num_loops < 0) return 0; /* for ever */
    return num_loops >= 65535 ? 65535 : num_loops + 1;
}

/* The passes libzelk is to play from where it started: those asked for,
 * less those a seek skipped (at least the one playing); 0 for ever. */
static int passes_left(const GstZelkDec* self)
{
    int passes = passes_of(self->num_loops);
    if (passes == 0) return 0;
    return self->skipped_passes < (guint64)passes ? passes - (int)self->skipped_passes : 1;
}

/* libzelk renders in blocks of 40 ms, ticks_per_second / 25 ticks in
 * rate / 25 frames, and hands out whole the block in which the last pass
 * ends (libzelk(3)).  It measures passes in ticks; these give their frames
 * for any number of passes, which it would take as many passes of work to
 * measure. */
static guint64 ticks_per_block(const GstZelkDec* self)
{
    return (guint64)(self->ticks_per_second / 25);
}

static guint64 frames_per_block(const GstZelkDec* self)
{
    return (guint64)(self->rate / 25);
}

/* The frames heard up to a tick: the stream ends with the block that holds
 * the song's last tick, as zelk_measure counts. */
static guint64 frames_heard(const GstZelkDec* self, guint64 ticks)
{
    return (ticks + ticks_per_block(self) - 1) / ticks_per_block(self) * frames_per_block(self);
}

/* Ticks of all the passes asked for of a subsong; -1 for ever or where its
 * passes were not measured. */
static gint64 subsong_ticks(const GstZelkDec* self, int subsong)
{
    int passes = passes_of(self->num_loops);
    const ZelkPasses* measured = &self->passes[subsong];
    if (passes == 0 || measured->first < 0) return -1;
    if (passes == 1) return measured->first;
    return measured->later < 0 ? -1 : measured->first + (gint64)(passes - 1) * measured->later;
}

/* The first passes of every subsong, and their second when looping, all
 * within ZELK_LIST_TICKS: for the table of contents.  A subsong whose share
 * ran out first has no duration there. */
static void measure_subsongs(GstZelkDec* self)
{
    zelk_pass* first = g_new(zelk_pass, self->subsong_count);
    int measured = zelk_measure_subsongs(self->song, ZELK_LIST_TICKS, first, self->subsong_count);
    gint64 left = ZELK_LIST_TICKS;
    gint64 longest = (gint64)ZELK_MAX_PASS_SECONDS * self->ticks_per_second; /* a pass cut at ten minutes is whole */
    for (int k = 0; k < measured; ++k) {
        self->passes[k].first = first[k].ended || first[k].ticks >= longest ? first[k].ticks : -1;
        left -= first[k].ticks;
    }
    g_free(first);
    if (passes_of(self->num_loops) == 1) return;
    for (int k = 0; k < self->subsong_count; ++k) {
        if (self->passes[k].first < 0) continue;
        zelk_length two;
        int whole = zelk_measure_within(self->song, k, 2, MAX(left, 0) / (self->subsong_count - k), &two);
        if (whole < 0) continue;
        left -= two.ticks;
        if (whole == 2) self->passes[k].later = two.ticks - self->passes[k].first;
    }
}

/* The passes of the subsong playing, always in full: each measurement has
 * the budget of the passes it measures, which end after ten minutes. */
static void measure_playing(GstZelkDec* self)
{
    ZelkPasses* measured = &self->passes[self->subsong];
    gint64 longest = (gint64)ZELK_MAX_PASS_SECONDS * self->ticks_per_second;
    zelk_length length;
    if (measured->first < 0 && zelk_measure_within(self->song, self->subsong, 1, longest, &length) == 1) {
        measured->first = length.ticks;
    }
    if (measured->first >= 0 && measured->later < 0 && passes_of(self->num_loops) != 1 &&
        zelk_measure_within(self->song, self->subsong, 2, 2 * longest, &length) == 2) {
        measured->later = length.ticks - measured->first;
    }
}

/* The output downstream asks for, nearest to libzelk's default: mono,
 * 44,100 Hz, 16-bit. */
static void choose_output(GstZelkDec* self)
{
    GstPad* src = GST_NONSTREAM_AUDIO_DECODER_SRC_PAD(self);
    GstCaps* template_caps = gst_pad_get_pad_template_caps(src);
    GstCaps* caps = gst_pad_peer_query_caps(src, template_caps);
    gst_caps_unref(template_caps);

    self->rate = ZELK_DEFAULT_SAMPLE_RATE;
    self->channels = 1;
    self->floats = FALSE;
    if (caps && !gst_caps_is_empty(caps)) {
        caps = gst_caps_truncate(caps);
        caps = gst_caps_make_writable(caps);
        GstStructure* structure = gst_caps_get_structure(caps, 0);
        gst_structure_fixate_field_nearest_int(structure, "rate", ZELK_DEFAULT_SAMPLE_RATE);
        gst_structure_fixate_field_nearest_int(structure, "channels", 1);
        gst_structure_fixate_field_string(structure, "format", GST_AUDIO_NE(S16));
        gst_structure_get_int(structure, "rate", &self->rate);
        gst_structure_get_int(structure, "channels", &self->channels);
        self->floats = g_strcmp0(gst_structure_get_string(structure, "format"), GST_AUDIO_NE(F32)) == 0;
    }
    if (caps) gst_caps_unref(caps);
}

/* Renders up to frames frames into the buffer; the count given. */
static int render(GstZelkDec* self, gpointer out, int frames)
{
    return self->floats ? zelk_render_f32(self->song, out, frames) : zelk_render_s16(self->song, out, frames);
}

/* The frame the passes asked for end at; G_MAXUINT64 for ever. */
static guint64 end_frame(const GstZelkDec* self)
{
    gint64 ticks = subsong_ticks(self, self->subsong);
    return ticks < 0 ? G_MAXUINT64 : frames_heard(self, (guint64)ticks);
}

/* Starts a subsong as a newly opened song starts it. */
static gboolean start_subsong(GstZelkDec* self, int subsong)
{
    if (zelk_restart(self->song, subsong) != ZELK_OK) return FALSE;
    self->subsong = subsong;
    self->played = 0;
    self->skipped_passes = 0;
    measure_playing(self);
    zelk_set_passes(self->song, passes_left(self));
    return TRUE;
}

/* The later passes a seek to a frame skips: where the song plays three
 * passes or more, a frame past its second is reached at the same place of
 * the second, which the later passes repeat. */
static guint64 passes_to_skip(const GstZelkDec* self, guint64 frame)
{
    const ZelkPasses* measured = &self->passes[self->subsong];
    int passes = passes_of(self->num_loops);
    if ((passes != 0 && passes <= 2) || measured->first < 0 || measured->later <= 0) return 0;
    guint64 tick = gst_util_uint64_scale(frame, ticks_per_block(self), frames_per_block(self));
    if (tick < (guint64)(measured->first + measured->later)) return 0;
    guint64 skipped = (tick - (guint64)measured->first) / (guint64)measured->later;
    return passes == 0 ? skipped : MIN(skipped, (guint64)(passes - 2));
}

/* Moves to a frame of the subsong, at most the end of the passes asked
 * for.  The passes a seek skips are not played at all, so its cost does not
 * grow with the loop count: libzelk is asked for as many fewer passes, and
 * seeks to the same place of the second.  They are skipped in whole blocks,
 * so that the stream still ends where the passes asked for end. */
static void seek_to(GstZelkDec* self, guint64 frame)
{
    frame = MIN(frame, end_frame(self));
    self->skipped_passes = passes_to_skip(self, frame);
    zelk_set_passes(self->song, passes_left(self));
    guint64 skipped_frames = 0;
    if (self->skipped_passes > 0) {
        guint64 skipped_ticks = self->skipped_passes * (guint64)self->passes[self->subsong].later;
        skipped_frames = skipped_ticks / ticks_per_block(self) * frames_per_block(self);
    }
    long long reached = zelk_seek_frame(self->song, (long long)(frame - skipped_frames));
    self->played = skipped_frames + (reached > 0 ? (guint64)reached : 0);
}

/* Gives libzelk the output chosen. */
static void apply_output(GstZelkDec* self)
{
    zelk_set_sample_rate(self->song, self->rate);
    zelk_set_channels(self->song, self->channels);
}

/* A subsong the song lacks is refused with a warning, and what plays goes
 * on (subsong 0 when the song opens).  Called without the decoder's lock,
 * as an application may act on the message at once. */
static void refuse_subsong(GstZelkDec* self, guint subsong, int count, int playing)
{
    GST_ELEMENT_WARNING(self, RESOURCE, NOT_FOUND,
                        ("The song has no subsong %u, only %s%d.", subsong, count > 1 ? "0 to " : "", count - 1),
                        ("current-subsong %u refused: subsong %d plays", subsong, playing));
}

/* What a song opened before leaves behind, as the base class may load
 * another. */
static void forget_song(GstZelkDec* self)
{
    zelk_close(self->song);
    self->song = NULL;
    g_clear_pointer(&self->passes, g_free);
}

static gboolean gst_zelk_dec_load_from_buffer(GstNonstreamAudioDecoder* dec, GstBuffer* source_data,
                                              guint initial_subsong, GstNonstreamAudioSubsongMode initial_subsong_mode,
                                              GstClockTime* initial_position,
                                              GstNonstreamAudioOutputMode* initial_output_mode, gint* initial_num_loops)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    (void)initial_subsong_mode; /* one subsong at a time, whatever the mode */
    forget_song(self);
    GstMapInfo map;
    char reason[256] = "the song's bytes could not be read";
    if (gst_buffer_map(source_data, &map, GST_MAP_READ)) {
        self->song = zelk_open(map.data, map.size, reason, sizeof reason);
        gst_buffer_unmap(source_data, &map);
    }
    if (!self->song) {
        /* Unlocked, as an application may act on the error at once. */
        GST_NONSTREAM_AUDIO_DECODER_UNLOCK_MUTEX(dec);
        reason[0] = g_ascii_toupper(reason[0]);
        GST_ELEMENT_ERROR(self, STREAM, DECODE, ("%s.", reason), (NULL));
        GST_NONSTREAM_AUDIO_DECODER_LOCK_MUTEX(dec);
        return FALSE;
    }

    choose_output(self);
    apply_output(self);
    self->num_loops = *initial_num_loops;

    zelk_info info;
    zelk_get_info(self->song, &info);
    self->ticks_per_second = info.ticks_per_second;
    self->subsong_count = info.subsong_count;
    self->passes = g_new(ZelkPasses, self->subsong_count);
    for (int k = 0; k < self->subsong_count; ++k) self->passes[k] = (ZelkPasses){-1, -1};
    measure_subsongs(self);
    if (initial_subsong >= (guint)self->subsong_count) {
        GST_NONSTREAM_AUDIO_DECODER_UNLOCK_MUTEX(dec);
        refuse_subsong(self, initial_subsong, self->subsong_count, 0);
        GST_NONSTREAM_AUDIO_DECODER_LOCK_MUTEX(dec);
        initial_subsong = 0;
    }
    start_subsong(self, (int)initial_subsong);
    if (GST_CLOCK_TIME_IS_VALID(*initial_position) && *initial_position > 0) {
        seek_to(self, gst_util_uint64_scale_int_round(*initial_position, self->rate, GST_SECOND));
        *initial_position = frames_to_time(self, self->played);
    }
    *initial_output_mode = GST_NONSTREAM_AUDIO_OUTPUT_MODE_STEADY;

    return gst_nonstream_audio_decoder_set_output_format_simple(
        dec, (guint)self->rate, self->floats ? GST_AUDIO_FORMAT_F32 : GST_AUDIO_FORMAT_S16, (guint)self->channels);
}

/* Downstream changed its mind (in decodebin and playbin it is linked only
 * once the first caps are out): the output follows it, from the same time
 * in the song. */
static gboolean gst_zelk_dec_negotiate(GstNonstreamAudioDecoder* dec)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    int rate = self->rate, channels = self->channels;
    gboolean floats = self->floats;
    choose_output(self);
    GST_DEBUG_OBJECT(self, "output: %d Hz, %d channels, %s", self->rate, self->channels, self->floats ? "F32" : "S16");
    if (self->rate != rate || self->channels != channels || self->floats != floats) {
        apply_output(self);
        seek_to(self, gst_util_uint64_scale_int_round(self->played, self->rate, rate));
        gst_audio_info_set_format(&dec->output_audio_info, self->floats ? GST_AUDIO_FORMAT_F32 : GST_AUDIO_FORMAT_S16,
                                  self->rate, self->channels, NULL);
    }
    return GST_NONSTREAM_AUDIO_DECODER_CLASS(gst_zelk_dec_parent_class)->negotiate(dec);
}

static gboolean gst_zelk_dec_seek(GstNonstreamAudioDecoder* dec, GstClockTime* new_position)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    seek_to(self, gst_util_uint64_scale_int_round(*new_position, self->rate, GST_SECOND));
    *new_position = frames_to_time(self, self->played);
    return TRUE;
}

static GstClockTime gst_zelk_dec_tell(GstNonstreamAudioDecoder* dec)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    return frames_to_time(self, self->played);
}

static GstTagList* gst_zelk_dec_get_main_tags(GstNonstreamAudioDecoder* dec)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    GstTagList* tags = gst_tag_list_new_empty();
    const char* name = zelk_song_name(self->song);
    if (name && *name) gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_TITLE, name, NULL);
    gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_AUDIO_CODEC, "Zelk", GST_TAG_CONTAINER_FORMAT, "Zelk", NULL);

    gint64 pass = self->passes[self->subsong].first;
    if (pass >= 0) {
        gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_DURATION,
                         frames_to_time(self, frames_heard(self, (guint64)pass)), NULL);
    }

    /* Composers of tracker songs write their messages in the instrument
     * names, so they read best together, one a line, as the comment. */
    zelk_info info;
    zelk_get_info(self->song, &info);
    GString* instruments = g_string_new(NULL);
    for (int n = 1; n <= info.instrument_count; ++n) {
        const char* instrument = zelk_instrument_name(self->song, n);
        if (instrument && *instrument)
            g_string_append_printf(instruments, "%s%s", instruments->len ? "\n" : "", instrument);
    }
    if (instruments->len) gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_COMMENT, instruments->str, NULL);
    g_string_free(instruments, TRUE);
    return tags;
}

static gboolean gst_zelk_dec_set_current_subsong(GstNonstreamAudioDecoder* dec, guint subsong,
                                                 GstClockTime* initial_position)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    if (!start_subsong(self, (int)subsong)) return FALSE;
    *initial_position = 0;
    return TRUE;
}

static guint gst_zelk_dec_get_current_subsong(GstNonstreamAudioDecoder* dec)
{
    return (guint)GST_ZELK_DEC(dec)->subsong;
}

static guint gst_zelk_dec_get_num_subsongs(GstNonstreamAudioDecoder* dec)
{
    return (guint)GST_ZELK_DEC(dec)->subsong_count;
}

/* All the passes asked for; none for ever, or where they were not measured
 * within the budget. */
static GstClockTime gst_zelk_dec_get_subsong_duration(GstNonstreamAudioDecoder* dec, guint subsong)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    gint64 ticks = subsong < (guint)self->subsong_count ? subsong_ticks(self, (int)subsong) : -1;
    return ticks < 0 ? GST_CLOCK_TIME_NONE : frames_to_time(self, frames_heard(self, (guint64)ticks));
}

/* The song's title for the whole song; the others are told apart by their
 * number (the base class shows these in the table of contents and as the
 * title of the subsong playing). */
static GstTagList* gst_zelk_dec_get_subsong_tags(GstNonstreamAudioDecoder* dec, guint subsong)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    const char* name = zelk_song_name(self->song);
    gboolean named = name && *name;
    gchar* title;
    if (subsong == 0) {
        if (!named) return NULL;
        title = g_strdup(name);
    } else {
        title = named ? g_strdup_printf("%s (subsong %u)", name, subsong) : g_strdup_printf("Subsong %u", subsong);
    }
    GstTagList* tags = gst_tag_list_new(GST_TAG_TITLE, title, NULL);
    g_free(title);
    return tags;
}

/* One subsong at a time: libzelk plays no other way. */
static gboolean gst_zelk_dec_set_subsong_mode(GstNonstreamAudioDecoder* dec, GstNonstreamAudioSubsongMode mode,
                                              GstClockTime* initial_position)
{
    (void)dec;
    (void)initial_position;
    return mode != GST_NONSTREAM_AUDIO_SUBSONG_MODE_ALL;
}

static gboolean gst_zelk_dec_set_num_loops(GstNonstreamAudioDecoder* dec, gint num_loops)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    self->num_loops = num_loops;
    if (self->song) {
        measure_playing(self);
        zelk_set_passes(self->song, passes_left(self));
    }
    return TRUE;
}

static gint gst_zelk_dec_get_num_loops(GstNonstreamAudioDecoder* dec)
{
    return GST_ZELK_DEC(dec)->num_loops;
}

static guint gst_zelk_dec_get_supported_output_modes(GstNonstreamAudioDecoder* dec)
{
    (void)dec;
    return 1u << GST_NONSTREAM_AUDIO_OUTPUT_MODE_STEADY;
}

/* Whether downstream asked for another output, or (before the first
 * samples, when decodebin has just linked what follows it) refuses this
 * one. */
static gboolean needs_new_output(GstZelkDec* self)
{
    GstPad* src = GST_NONSTREAM_AUDIO_DECODER_SRC_PAD(self);
    if (gst_pad_check_reconfigure(src)) return TRUE;
    if (self->played > 0) return FALSE;
    GstCaps* caps = gst_pad_get_current_caps(src);
    gboolean refused = caps && !gst_pad_peer_query_accept_caps(src, caps);
    if (caps) gst_caps_unref(caps);
    return refused;
}

/* The last pass has ended.  The base class sends end-of-stream holding the
 * decoder's lock, and a paused sink keeps it until it is flushed: the next
 * seek, query or property would wait for the lock for ever.  So it is sent
 * here, the lock let go.  TRUE when a seek or another flush came meanwhile
 * and the song may play on; otherwise the base class's end-of-stream finds
 * the pad ended already and goes no further. */
static gboolean end_stream(GstZelkDec* self)
{
    GstPad* src = GST_NONSTREAM_AUDIO_DECODER_SRC_PAD(self);
    GST_NONSTREAM_AUDIO_DECODER_UNLOCK_MUTEX(self);
    gst_pad_push_event(src, gst_event_new_eos());
    GST_NONSTREAM_AUDIO_DECODER_LOCK_MUTEX(self);
    GST_OBJECT_LOCK(src);
    gboolean flushed = !GST_PAD_IS_EOS(src) && !GST_PAD_IS_FLUSHING(src);
    GST_OBJECT_UNLOCK(src);
    return flushed;
}

static gboolean gst_zelk_dec_decode(GstNonstreamAudioDecoder* dec, GstBuffer** buffer, guint* num_samples)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    if (needs_new_output(self) && !gst_zelk_dec_negotiate(dec)) return FALSE;
    gsize frame_size = (gsize)self->channels * (self->floats ? sizeof(float) : sizeof(int16_t));
    GstBuffer* out = gst_nonstream_audio_decoder_allocate_output_buffer(dec, ZELK_BUFFER_FRAMES * frame_size);
    if (!out) return FALSE;
    GstMapInfo map;
    if (!gst_buffer_map(out, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(out);
        return FALSE;
    }
    int given = render(self, map.data, ZELK_BUFFER_FRAMES);
    while (given <= 0 && end_stream(self)) given = render(self, map.data, ZELK_BUFFER_FRAMES);
    gst_buffer_unmap(out, &map);
    if (given <= 0) {
        gst_buffer_unref(out);
        return FALSE;
    }
    gst_buffer_set_size(out, (gsize)given * frame_size);
    self->row_count =
        g_atomic_int_get(&self->post_rows) ? zelk_get_row_starts(self->song, self->rows, ZELK_MAX_ROW_STARTS) : 0;
    self->rows_from = self->played;
    self->played += (guint64)given;
    *buffer = out;
    *num_samples = (guint)given;
    return TRUE;
}

enum { PROP_0, PROP_CURRENT_SUBSONG, PROP_POST_ROWS };

/* current-subsong is the base class's, which refuses a subsong the song
 * lacks without a word: it is refused here first, with a warning.  Before
 * a song is loaded the base class keeps the number for the loading. */
static void gst_zelk_dec_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    GstZelkDec* self = GST_ZELK_DEC(object);
    GObjectClass* parent = G_OBJECT_CLASS(gst_zelk_dec_parent_class);
    if (id == PROP_POST_ROWS) {
        g_atomic_int_set(&self->post_rows, g_value_get_boolean(value));
        return;
    }
    if (id != PROP_CURRENT_SUBSONG) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    guint subsong = g_value_get_uint(value);
    GST_NONSTREAM_AUDIO_DECODER_LOCK_MUTEX(self);
    int count = self->song ? self->subsong_count : 0, playing = self->subsong;
    GST_NONSTREAM_AUDIO_DECODER_UNLOCK_MUTEX(self);
    if (count > 0 && subsong >= (guint)count) {
        refuse_subsong(self, subsong, count, playing);
        return;
    }
    GParamSpec* inherited = g_object_class_find_property(parent, "current-subsong");
    parent->set_property(object, inherited->param_id, value, inherited);
}

static void gst_zelk_dec_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    GObjectClass* parent = G_OBJECT_CLASS(gst_zelk_dec_parent_class);
    if (id == PROP_POST_ROWS) {
        g_value_set_boolean(value, g_atomic_int_get(&GST_ZELK_DEC(object)->post_rows));
        return;
    }
    if (id != PROP_CURRENT_SUBSONG) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    GParamSpec* inherited = g_object_class_find_property(parent, "current-subsong");
    parent->get_property(object, inherited->param_id, value, inherited);
}

static void gst_zelk_dec_finalize(GObject* object)
{
    forget_song(GST_ZELK_DEC(object));
    G_OBJECT_CLASS(gst_zelk_dec_parent_class)->finalize(object);
}

static void gst_zelk_dec_class_init(GstZelkDecClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstNonstreamAudioDecoderClass* dec_class = GST_NONSTREAM_AUDIO_DECODER_CLASS(klass);

    object_class->finalize = gst_zelk_dec_finalize;
    object_class->set_property = gst_zelk_dec_set_property;
    object_class->get_property = gst_zelk_dec_get_property;
    g_object_class_override_property(object_class, PROP_CURRENT_SUBSONG, "current-subsong");
    g_object_class_install_property(
        object_class, PROP_POST_ROWS,
        g_param_spec_boolean("post-rows", "Post rows",
                             "Post a \"zelk-row\" element message for every row of the song as it begins: its "
                             "position, its row, and the stream and running time it begins at",
                             FALSE, G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Zelk song decoder", "Codec/Decoder/Audio",
                                          "Plays Zelk tracker songs through libzelk",
                                          "The Zonatrak developers <dev@zonatrak.invalid>");

    dec_class->load_from_buffer = GST_DEBUG_FUNCPTR(gst_zelk_dec_load_from_buffer);
    dec_class->seek = GST_DEBUG_FUNCPTR(gst_zelk_dec_seek);
    dec_class->tell = GST_DEBUG_FUNCPTR(gst_zelk_dec_tell);
    dec_class->get_main_tags = GST_DEBUG_FUNCPTR(gst_zelk_dec_get_main_tags);
    dec_class->set_current_subsong = GST_DEBUG_FUNCPTR(gst_zelk_dec_set_current_subsong);
    dec_class->get_current_subsong = GST_DEBUG_FUNCPTR(gst_zelk_dec_get_current_subsong);
    dec_class->get_num_subsongs = GST_DEBUG_FUNCPTR(gst_zelk_dec_get_num_subsongs);
    dec_class->get_subsong_duration = GST_DEBUG_FUNCPTR(gst_zelk_dec_get_subsong_duration);
    dec_class->get_subsong_tags = GST_DEBUG_FUNCPTR(gst_zelk_dec_get_subsong_tags);
    dec_class->set_subsong_mode = GST_DEBUG_FUNCPTR(gst_zelk_dec_set_subsong_mode);
    dec_class->set_num_loops = GST_DEBUG_FUNCPTR(gst_zelk_dec_set_num_loops);
    dec_class->get_num_loops = GST_DEBUG_FUNCPTR(gst_zelk_dec_get_num_loops);
    dec_class->get_supported_output_modes = GST_DEBUG_FUNCPTR(gst_zelk_dec_get_supported_output_modes);
    dec_class->decode = GST_DEBUG_FUNCPTR(gst_zelk_dec_decode);
    dec_class->negotiate = GST_DEBUG_FUNCPTR(gst_zelk_dec_negotiate);
}

/* The base class sends a seek's flush-start and flush-stop upstream as well
 * as downstream.  Upstream has already handed over the whole file, and a
 * flush-stop takes the stream lock of the pad it reaches: under playbin3 that
 * is a queue's source pad, whose thread holds the lock while it waits for
 * data that never comes, so the seek would wait for ever.  Nothing upstream
 * needs flushing, so they go no further. */
static GstPadProbeReturn drop_upstream_flush(GstPad* pad, GstPadProbeInfo* info, gpointer user_data)
{
    (void)pad;
    (void)user_data;
    GstEventType type = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info));
    return type == GST_EVENT_FLUSH_START || type == GST_EVENT_FLUSH_STOP ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

/* A seek past the end of the passes asked for goes to their end, before
 * the base class makes its segment of it (from the seek, not from where
 * the element went): the position never passes the duration. */
static GstPadProbeReturn clamp_seek(GstPad* pad, GstPadProbeInfo* info, gpointer user_data)
{
    (void)pad;
    GstZelkDec* self = GST_ZELK_DEC(user_data);
    GstEvent* seek = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(seek) != GST_EVENT_SEEK) return GST_PAD_PROBE_OK;
    gdouble rate;
    GstFormat format;
    GstSeekFlags flags;
    GstSeekType start_type, stop_type;
    gint64 start, stop;
    gst_event_parse_seek(seek, &rate, &format, &flags, &start_type, &start, &stop_type, &stop);
    GST_NONSTREAM_AUDIO_DECODER_LOCK_MUTEX(self);
    guint64 end = self->song ? end_frame(self) : G_MAXUINT64;
    gint64 end_time = end == G_MAXUINT64 ? -1 : (gint64)frames_to_time(self, end);
    GST_NONSTREAM_AUDIO_DECODER_UNLOCK_MUTEX(self);
    if (format != GST_FORMAT_TIME || end_time < 0 || start_type != GST_SEEK_TYPE_SET || start <= end_time) {
        return GST_PAD_PROBE_OK;
    }
    GST_DEBUG_OBJECT(self, "seek past the end goes to the end at %" GST_TIME_FORMAT, GST_TIME_ARGS(end_time));
    GstEvent* clamped = gst_event_new_seek(rate, format, flags, start_type, end_time, stop_type, stop);
    gst_event_set_seqnum(clamped, gst_event_get_seqnum(seek));
    gst_event_unref(seek);
    GST_PAD_PROBE_INFO_DATA(info) = clamped;
    return GST_PAD_PROBE_OK;
}

/* With post-rows, the rows begun in a buffer are posted as it goes
 * downstream, in the segment it goes out in: "zelk-row" element messages
 * with the position, the row, and the stream and running time each begins
 * at.  The decoder runs ahead of what is heard, so a
 * player shows a row when its clock reaches the row's running time, as
 * with the level element's messages. */
static GstPadProbeReturn post_rows(GstPad* pad, GstPadProbeInfo* info, gpointer user_data)
{
    (void)info;
    GstZelkDec* self = GST_ZELK_DEC(user_data);
    GstEvent* event = self->row_count > 0 ? gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0) : NULL;
    if (!event) return GST_PAD_PROBE_OK;
    const GstSegment* segment;
    gst_event_parse_segment(event, &segment);
    for (int k = 0; k < self->row_count; ++k) {
        GstClockTime time = frames_to_time(self, self->rows_from + (guint64)self->rows[k].frame);
        GstStructure* row = gst_structure_new(
            "zelk-row", "position", G_TYPE_INT, self->rows[k].position, "row", G_TYPE_INT, self->rows[k].row,
            "stream-time", G_TYPE_UINT64, gst_segment_to_stream_time(segment, GST_FORMAT_TIME, time), "running-time",
            G_TYPE_UINT64, gst_segment_to_running_time(segment, GST_FORMAT_TIME, time), NULL);
        gst_element_post_message(GST_ELEMENT(self), gst_message_new_element(GST_OBJECT(self), row));
    }
    self->row_count = 0;
    gst_event_unref(event);
    return GST_PAD_PROBE_OK;
}

static void gst_zelk_dec_init(GstZelkDec* self)
{
    self->rate = ZELK_DEFAULT_SAMPLE_RATE;
    self->channels = 1;
    gst_pad_add_probe(GST_NONSTREAM_AUDIO_DECODER_SINK_PAD(self),
                      GST_PAD_PROBE_TYPE_EVENT_UPSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH, drop_upstream_flush, NULL,
                      NULL);
    gst_pad_add_probe(GST_NONSTREAM_AUDIO_DECODER_SRC_PAD(self), GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, clamp_seek, self,
                      NULL);
    gst_pad_add_probe(GST_NONSTREAM_AUDIO_DECODER_SRC_PAD(self), GST_PAD_PROBE_TYPE_BUFFER, post_rows, self, NULL);
}
