/* The type finder of audio/x-zelk: a song is known by its header, with or
 * without the .zlk extension.  What follows the header is left to the
 * loader, so a song cut short still reaches zelkdec, which names what is
 * missing. */
#include "gstzelktypefind.h"

#include <string.h>

#define ZELK_CAPS "audio/x-zelk"
/* A song's header: "ZLK", the version, the name table offset (2 bytes),
 * the position count (12 bits over 2 bytes), the restart position (2
 * bytes), the track length, then counts the type finder leaves alone. */
#define ZELK_HEADER_SIZE 14
#define ZELK_HIGHEST_VERSION 1

/* "ZLK", a known version and a header a song can have: at least one
 * position, a restart among them and steps in the tracks. */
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

static gboolean register_zelk_type_find(GstPlugin* plugin)
{
    GstCaps* caps = gst_caps_new_empty_simple(ZELK_CAPS);
    gboolean registered =
        gst_type_find_register(plugin, "audio/x-zelk", GST_RANK_PRIMARY, zelk_type_find, "zlk", caps, NULL, NULL);
    gst_caps_unref(caps);
    return registered;
}

GST_TYPE_FIND_REGISTER_DEFINE_CUSTOM(zelk, register_zelk_type_find)
