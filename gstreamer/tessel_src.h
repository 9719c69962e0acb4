// tesselsrc: a live push source that gives a board's frames as buffers, through the library's
// capture API. It turns frames into buffers and nothing more: the board's settings, the stream's
// timing and the counting of missed frames are the library's.
#pragma once

#include <gst/base/gstpushsrc.h>
#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_TESSEL_SRC (gst_tessel_src_get_type())
G_DECLARE_FINAL_TYPE(GstTesselSrc, gst_tessel_src, GST, TESSEL_SRC, GstPushSrc)

G_END_DECLS
