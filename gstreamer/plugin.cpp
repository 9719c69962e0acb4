// The tessel plugin: one element, tesselsrc.
#include <gst/gst.h>

#include "gstreamer/tessel_src.h"

#define PACKAGE "tessel"
#define VERSION TESSEL_VERSION

static gboolean plugin_init(GstPlugin* plugin) {
  return gst_element_register(plugin, "tesselsrc", GST_RANK_NONE, GST_TYPE_TESSEL_SRC);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, tessel, "Frames of a Tessel image board", plugin_init,
                  VERSION, "Proprietary", "Tessel kit", "Tessel kit")
