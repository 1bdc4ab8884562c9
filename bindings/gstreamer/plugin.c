/* The GStreamer plugin "zelk": the decoder element zelkdec and the type
 * finder of audio/x-zelk, so the desktop's players play Zelk songs. */
#include "gstzelkdec.h"
#include "gstzelktypefind.h"

static gboolean plugin_init(GstPlugin* plugin)
{
    gboolean found = GST_TYPE_FIND_REGISTER(zelk, plugin);
    return GST_ELEMENT_REGISTER(zelkdec, plugin) && found;
}

/* The source package GStreamer names as the plugin's origin. */
#define PACKAGE "zonatrak"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, zelk, "Plays Zelk tracker songs", plugin_init,
                  ZELK_PLUGIN_VERSION, "Proprietary", "Zonatrak", "https://zonatrak.invalid/")
