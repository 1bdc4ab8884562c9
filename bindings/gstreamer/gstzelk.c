/* The GStreamer plugin "zelk": the decoder element zelkdec and a type finder
 * for audio/x-zelk, so the desktop's players play Zelk songs.
 *
 * zelkdec stands on the non-stream audio decoder base class: a song is a
 * whole file that libzelk opens from its bytes, and the base class already
 * gathers the file, answers position and duration queries, turns subsongs
 * into a table of contents and carries the loop count.  Only libzelk's
 * public interface is used.
 *
 * libzelk plays its passes one after another without going back in time, so
 * the element offers the steady output mode alone: the position grows
 * through every pass and the stream ends after the last one.
 */
#include <gst/audio/audio.h>
#include <gst/audio/gstnonstreamaudiodecoder.h>
#include <gst/gst.h>
#include <zelk/zelk.h>

#include <string.h>

#define ZELK_CAPS "audio/x-zelk"
/* A song's header: "ZLK", the version, the name table offset (2 bytes),
 * the position count (12 bits over 2 bytes), the restart position (2
 * bytes), the track length, then counts the type finder leaves alone. */
#define ZELK_HEADER_SIZE 14
#define ZELK_HIGHEST_VERSION 1
/* Frames per buffer handed downstream, and per step of a seek. */
#define ZELK_BLOCK_FRAMES 4096
#define ZELK_MAX_CHANNELS 2

GST_DEBUG_CATEGORY_STATIC(zelkdec_debug);
#define GST_CAT_DEFAULT zelkdec_debug

typedef struct _GstZelkDec {
    GstNonstreamAudioDecoder parent;
    zelk_song* song;
    int rate;
    int channels;
    gboolean floats;
    int subsong;
    int num_loops;  /* as the base class counts them: -1 for ever, n plays n + 1 passes */
    guint64 played; /* frames handed out since the subsong started */
    GstBuffer* bytes; /* the song file, to open it afresh */
} GstZelkDec;

typedef struct _GstZelkDecClass {
    GstNonstreamAudioDecoderClass parent_class;
} GstZelkDecClass;

GType gst_zelk_dec_get_type(void);
#define GST_ZELK_DEC(obj) ((GstZelkDec*)(obj))

G_DEFINE_TYPE(GstZelkDec, gst_zelk_dec, GST_TYPE_NONSTREAM_AUDIO_DECODER)

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(ZELK_CAPS));

static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) { " GST_AUDIO_NE(S16) ", " GST_AUDIO_NE(F32) " }, "
                    "layout = (string) interleaved, rate = (int) [ 8000, 192000 ], channels = (int) [ 1, 2 ]"));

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

/* Opens the song afresh at a subsong: the voices of a song that has played
 * sound on into a subsong started on the same handle, so only a new one
 * starts as zelk render does. */
static gboolean start_subsong(GstZelkDec* self, guint subsong)
{
    zelk_info info;
    if (zelk_get_info(self->song, &info) != ZELK_OK || subsong >= (guint)info.subsong_count) return FALSE;
    GstMapInfo map;
    if (!gst_buffer_map(self->bytes, &map, GST_MAP_READ)) return FALSE;
    zelk_song* song = zelk_open(map.data, map.size, NULL, 0);
    gst_buffer_unmap(self->bytes, &map);
    if (!song) return FALSE;
    zelk_close(self->song);
    self->song = song;
    zelk_set_sample_rate(song, self->rate);
    zelk_set_channels(song, self->channels);
    zelk_set_passes(song, passes_of(self->num_loops));
    zelk_select_subsong(song, (int)subsong);
    self->subsong = (int)subsong;
    self->played = 0;
    return TRUE;
}

/* Plays the subsong from its start up to a frame, as rendering straight
 * through would reach it: a song's state at a time is the sum of every
 * tick before.  Stops early at the end of the last pass. */
static void skip_to(GstZelkDec* self, guint64 frame)
{
    float scratch[ZELK_BLOCK_FRAMES * ZELK_MAX_CHANNELS];
    start_subsong(self, (guint)self->subsong);
    while (self->played < frame) {
        guint64 left = frame - self->played;
        int given = render(self, scratch, left < ZELK_BLOCK_FRAMES ? (int)left : ZELK_BLOCK_FRAMES);
        if (given <= 0) break;
        self->played += (guint64)given;
    }
}

static gboolean gst_zelk_dec_load_from_buffer(GstNonstreamAudioDecoder* dec, GstBuffer* source_data,
                                              guint initial_subsong, GstNonstreamAudioSubsongMode initial_subsong_mode,
                                              GstClockTime* initial_position,
                                              GstNonstreamAudioOutputMode* initial_output_mode, gint* initial_num_loops)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    (void)initial_subsong_mode; /* one subsong at a time, whatever the mode */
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

    self->bytes = gst_buffer_ref(source_data);
    choose_output(self);
    self->num_loops = *initial_num_loops;

    zelk_info info;
    zelk_get_info(self->song, &info);
    guint subsong = initial_subsong < (guint)info.subsong_count ? initial_subsong : 0;
    start_subsong(self, subsong);
    if (GST_CLOCK_TIME_IS_VALID(*initial_position) && *initial_position > 0) {
        skip_to(self, gst_util_uint64_scale_int_round(*initial_position, self->rate, GST_SECOND));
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
        guint64 frame = gst_util_uint64_scale_int_round(self->played, self->rate, rate);
        skip_to(self, frame);
        gst_audio_info_set_format(&dec->output_audio_info, self->floats ? GST_AUDIO_FORMAT_F32 : GST_AUDIO_FORMAT_S16,
                                  self->rate, self->channels, NULL);
    }
    return GST_NONSTREAM_AUDIO_DECODER_CLASS(gst_zelk_dec_parent_class)->negotiate(dec);
}

static gboolean gst_zelk_dec_seek(GstNonstreamAudioDecoder* dec, GstClockTime* new_position)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    skip_to(self, gst_util_uint64_scale_int_round(*new_position, self->rate, GST_SECOND));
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
    gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_AUDIO_CODEC, "Zelk", GST_TAG_CONTAINER_FORMAT, "Zelk",
                     NULL);

    zelk_length pass;
    if (zelk_measure(self->song, self->subsong, 1, &pass) == ZELK_OK) {
        gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_DURATION, frames_to_time(self, (guint64)pass.frames),
                         NULL);
    }

    /* Composers of tracker songs write their messages in the instrument
     * names, so they read best together, one a line, as the comment. */
    zelk_info info;
    zelk_get_info(self->song, &info);
    GString* instruments = g_string_new(NULL);
    for (int n = 1; n <= info.instrument_count; ++n) {
        const char* instrument = zelk_instrument_name(self->song, n);
        if (instrument && *instrument) g_string_append_printf(instruments, "%s%s", instruments->len ? "\n" : "", instrument);
    }
    if (instruments->len) gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_COMMENT, instruments->str, NULL);
    g_string_free(instruments, TRUE);
    return tags;
}

static gboolean gst_zelk_dec_set_current_subsong(GstNonstreamAudioDecoder* dec, guint subsong,
                                                 GstClockTime* initial_position)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    if (!start_subsong(self, subsong)) return FALSE;
    *initial_position = 0;
    return TRUE;
}

static guint gst_zelk_dec_get_current_subsong(GstNonstreamAudioDecoder* dec)
{
    return (guint)GST_ZELK_DEC(dec)->subsong;
}

static guint gst_zelk_dec_get_num_subsongs(GstNonstreamAudioDecoder* dec)
{
    zelk_info info;
    return zelk_get_info(GST_ZELK_DEC(dec)->song, &info) == ZELK_OK ? (guint)info.subsong_count : 0;
}

/* All the passes asked for; none for ever. */
static GstClockTime gst_zelk_dec_get_subsong_duration(GstNonstreamAudioDecoder* dec, guint subsong)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    int passes = passes_of(self->num_loops);
    zelk_length length;
    if (passes == 0 || zelk_measure(self->song, (int)subsong, passes, &length) != ZELK_OK) return GST_CLOCK_TIME_NONE;
    return frames_to_time(self, (guint64)length.frames);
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
    if (self->song) zelk_set_passes(self->song, passes_of(num_loops));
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

static gboolean gst_zelk_dec_decode(GstNonstreamAudioDecoder* dec, GstBuffer** buffer, guint* num_samples)
{
    GstZelkDec* self = GST_ZELK_DEC(dec);
    if (needs_new_output(self) && !gst_zelk_dec_negotiate(dec)) return FALSE;
    gsize frame_size = (gsize)self->channels * (self->floats ? sizeof(float) : sizeof(int16_t));
    GstBuffer* out = gst_nonstream_audio_decoder_allocate_output_buffer(dec, ZELK_BLOCK_FRAMES * frame_size);
    if (!out) return FALSE;
    GstMapInfo map;
    if (!gst_buffer_map(out, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(out);
        return FALSE;
    }
    int given = render(self, map.data, ZELK_BLOCK_FRAMES);
    gst_buffer_unmap(out, &map);
    if (given <= 0) { /* the last pass has ended */
        gst_buffer_unref(out);
        return FALSE;
    }
    gst_buffer_set_size(out, (gsize)given * frame_size);
    self->played += (guint64)given;
    *buffer = out;
    *num_samples = (guint)given;
    return TRUE;
}

static void gst_zelk_dec_finalize(GObject* object)
{
    GstZelkDec* self = GST_ZELK_DEC(object);
    zelk_close(self->song);
    if (self->bytes) gst_buffer_unref(self->bytes);
    G_OBJECT_CLASS(gst_zelk_dec_parent_class)->finalize(object);
}

static void gst_zelk_dec_class_init(GstZelkDecClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstNonstreamAudioDecoderClass* dec_class = GST_NONSTREAM_AUDIO_DECODER_CLASS(klass);

    object_class->finalize = gst_zelk_dec_finalize;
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

static void gst_zelk_dec_init(GstZelkDec* self)
{
    self->rate = ZELK_DEFAULT_SAMPLE_RATE;
    self->channels = 1;
    gst_pad_add_probe(GST_NONSTREAM_AUDIO_DECODER_SINK_PAD(self),
                      GST_PAD_PROBE_TYPE_EVENT_UPSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH, drop_upstream_flush, NULL,
                      NULL);
}

/* "ZLK", a known version and a header a song can have: at least one
 * position, a restart among them and steps in the tracks.  What follows is
 * left to libzelk, so a song cut short still reaches zelkdec, which names
 * what is missing. */
static void zelk_type_find(GstTypeFind* find, gpointer user_data)
{
    (void)user_data;
    const guint8* header = gst_type_find_peek(find, 0, ZELK_HEADER_SIZE);
    if (!header || memcmp(header, "ZLK", 3) != 0 || header[3] > ZELK_HIGHEST_VERSION) return;
    guint positions = (((guint)header[6] & 0x0f) << 8) | header[7];
    guint restart = ((guint)header[8] << 8) | header[9];
    guint track_length = header[10];
    if (positions == 0 || restart >= positions || track_length == 0) return;
    gst_type_find_suggest_empty_simple(find, GST_TYPE_FIND_LIKELY, ZELK_CAPS);
}

static gboolean plugin_init(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(zelkdec_debug, "zelkdec", 0, "Zelk song decoder");
    GstCaps* caps = gst_caps_new_empty_simple(ZELK_CAPS);
    gboolean found = gst_type_find_register(plugin, "audio/x-zelk", GST_RANK_PRIMARY, zelk_type_find, "zlk", caps,
                                            NULL, NULL);
    gst_caps_unref(caps);
    return found && gst_element_register(plugin, "zelkdec", GST_RANK_PRIMARY, gst_zelk_dec_get_type());
}

/* The source package GStreamer names as the plugin's origin. */
#define PACKAGE "zonatrak"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, zelk, "Plays Zelk tracker songs", plugin_init,
                  ZELK_PLUGIN_VERSION, "Proprietary", "Zonatrak", "https://zonatrak.invalid/")
