/* The type finder of audio/x-zelk. */
#ifndef GST_ZELK_TYPE_FIND_H
#define GST_ZELK_TYPE_FIND_H

#include <gst/gst.h>

G_BEGIN_DECLS

GST_TYPE_FIND_REGISTER_DECLARE(zelk);

G_END_DECLS

#endif
