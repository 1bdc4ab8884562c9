/* zelkdec: the decoder element of Zelk songs (audio/x-zelk to raw audio). */
#ifndef GST_ZELK_DEC_H
#define GST_ZELK_DEC_H

#include <gst/audio/gstnonstreamaudiodecoder.h>

G_BEGIN_DECLS

#define GST_TYPE_ZELK_DEC (gst_zelk_dec_get_type())
#define GST_ZELK_DEC(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), GST_TYPE_ZELK_DEC, GstZelkDec))

typedef struct _GstZelkDec GstZelkDec;
typedef struct _GstZelkDecClass GstZelkDecClass;

GType gst_zelk_dec_get_type(void);

GST_ELEMENT_REGISTER_DECLARE(zelkdec);

G_END_DECLS

#endif
