/* The type finder of audio/x-zelk: libzelk's probe of a song's header, so a
 * song is known by its bytes, with or without the .zlk extension.  What
 * follows the header is left to the loader, so a song cut short still
 * reaches zelkdec, which names what is missing. */
#include "gstzelktypefind.h"

#include <zelk/zelk.h>

#define ZELK_CAPS "audio/x-zelk"

static void zelk_type_find(GstTypeFind* find, gpointer user_data)
{
    (void)user_data;
    const guint8* header = gst_type_find_peek(find, 0, ZELK_PROBE_SIZE);
    if (header && zelk_probe(header, ZELK_PROBE_SIZE) == ZELK_OK) {
        gst_type_find_suggest_empty_simple(find, GST_TYPE_FIND_LIKELY, ZELK_CAPS);
    }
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
