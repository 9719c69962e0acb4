// tesselsrc: opens the board and applies the `controls` at start, streams from the first buffer
// asked for (so the first frame is one of the playing pipeline), and dates each buffer by its
// frame's capture on the pipeline clock.
#include "gstreamer/tessel_src.h"

#include <optional>
#include <string>

#include "gstreamer/frame_shape.h"
#include "gstreamer/pipeline_time.h"
#include "tessel.h"

GST_DEBUG_CATEGORY_STATIC(tessel_src_debug);
#define GST_CAT_DEFAULT tessel_src_debug

struct _GstTesselSrc {
  GstPushSrc parent;

  // Properties, taken at start.
  gint boardIndex;
  gchar* controls;

  // From start to stop (streaming thread, or the state change with the thread stopped).
  tessel_board* board;
  gboolean streaming;
  tessel::gst::FrameShape* shape;
  // Set by unlock: create returns at once instead of waiting for another frame.
  gint flushing;
};

G_DEFINE_TYPE(GstTesselSrc, gst_tessel_src, GST_TYPE_PUSH_SRC)

namespace {

enum { PROP_0, PROP_BOARD, PROP_CONTROLS };

GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) { GRAY8, GRAY16_LE }, width = (int) 640, "
                    "height = (int) { 512, 256 }, framerate = (fraction) [ 0/1, 30000/1001 ]"));

// The value of one control, as tesselctl's `set` takes it.
std::optional<std::string> controlValue(GstTesselSrc* self, const char* name) {
  char value[64] = {};
  int status = tessel_get(self->board, name, value, sizeof value);
  if (status != TESSEL_OK) {
    GST_ELEMENT_ERROR(self, RESOURCE, SETTINGS,
                      ("Cannot read the setting \"%s\" of board %d.", name, self->boardIndex),
                      ("tessel_get: %s", tessel_strerror(status)));
    return std::nullopt;
  }
  return std::string(value);
}

// The shape of the frames that the board's settings give.
bool readShape(GstTesselSrc* self) {
  auto precision = controlValue(self, "precision");
  auto format = controlValue(self, "format");
  auto averaging = controlValue(self, "averaging");
  if (!precision || !format || !averaging) return false;
  std::optional<std::string> count = std::string();
  if (*averaging == "average" && !(count = controlValue(self, "count"))) return false;
  auto shape = tessel::gst::frameShapeOf(*precision, *format, *averaging, *count);
  if (!shape) {
    GST_ELEMENT_ERROR(self, RESOURCE, SETTINGS,
                      ("Board %d has settings no frame format describes.", self->boardIndex),
                      ("precision=%s format=%s averaging=%s count=%s", precision->c_str(), format->c_str(),
                       averaging->c_str(), count->c_str()));
    return false;
  }
  self->shape = new tessel::gst::FrameShape(*shape);
  return true;
}

void closeBoard(GstTesselSrc* self) {
  if (self->board != nullptr) {
    if (self->streaming) tessel_stream_stop(self->board);
    tessel_close(self->board);
  }
  self->board = nullptr;
  self->streaming = FALSE;
  delete self->shape;
  self->shape = nullptr;
}

gboolean start(GstBaseSrc* base) {
  GstTesselSrc* self = GST_TESSEL_SRC(base);
  GST_OBJECT_LOCK(self);
  const int index = self->boardIndex;
  std::string controls = self->controls != nullptr ? self->controls : "";
  GST_OBJECT_UNLOCK(self);

  int error = TESSEL_OK;
  self->board = tessel_open(index, &error);
  if (self->board == nullptr) {
    GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND,
                      ("Board %d cannot be opened: %s", index, tessel_strerror(error)),
                      ("tessel_open(%d) returned %d", index, error));
    return FALSE;
  }
  if (controls.find_first_not_of(" \t") != std::string::npos) {
    char message[512] = {};
    int status = tessel_set(self->board, controls.c_str(), message, sizeof message);
    if (status != TESSEL_OK) {
      GST_ELEMENT_ERROR(self, RESOURCE, SETTINGS,
                        ("The controls \"%s\" were not applied to board %d: %s", controls.c_str(), index,
                         message[0] != '\0' ? message : tessel_strerror(status)),
                        ("tessel_set returned %d", status));
      closeBoard(self);
      return FALSE;
    }
  }
  if (!readShape(self)) {
    closeBoard(self);
    return FALSE;
  }
  GST_INFO_OBJECT(self, "board %d open, controls \"%s\"", index, controls.c_str());
  return TRUE;
}

gboolean stop(GstBaseSrc* base) {
  closeBoard(GST_TESSEL_SRC(base));
  return TRUE;
}

// The one set of caps the board's settings give once started; the template's before.
GstCaps* getCaps(GstBaseSrc* base, GstCaps* filter) {
  GstTesselSrc* self = GST_TESSEL_SRC(base);
  GstCaps* caps = self->shape != nullptr ? self->shape->caps() : gst_pad_get_pad_template_caps(base->srcpad);
  if (filter != nullptr) {
    GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(caps);
    caps = both;
  }
  return caps;
}

// A live source's latency: a buffer leaves up to a frame's copy-out after the time it carries
// (the capture's end). The board holds one frame ahead while the one before waits to be copied
// out, so a frame can wait one frame more before it is missed.
gboolean query(GstBaseSrc* base, GstQuery* query) {
  GstTesselSrc* self = GST_TESSEL_SRC(base);
  if (GST_QUERY_TYPE(query) == GST_QUERY_LATENCY && self->shape != nullptr) {
    GstClockTime frame = self->shape->duration();
    if (!GST_CLOCK_TIME_IS_VALID(frame)) frame = gst_util_uint64_scale_int(GST_SECOND, 1001, 30000);
    gst_query_set_latency(query, TRUE, frame, 2 * frame);
    return TRUE;
  }
  return GST_BASE_SRC_CLASS(gst_tessel_src_parent_class)->query(base, query);
}

gboolean unlock(GstBaseSrc* base) {
  g_atomic_int_set(&GST_TESSEL_SRC(base)->flushing, 1);
  return TRUE;
}

gboolean unlockStop(GstBaseSrc* base) {
  g_atomic_int_set(&GST_TESSEL_SRC(base)->flushing, 0);
  return TRUE;
}

void postMissed(GstTesselSrc* self, const tessel_frame_info& info, GstClockTime pts) {
  GST_WARNING_OBJECT(self, "%u frames missed before frame %" G_GUINT64_FORMAT, info.missed, info.sequence);
  GstStructure* s =
      gst_structure_new("tesselsrc-missed", "missed", G_TYPE_UINT, info.missed, "sequence", G_TYPE_UINT64,
                        info.sequence, "running-time", G_TYPE_UINT64, pts, nullptr);
  gst_element_post_message(GST_ELEMENT(self), gst_message_new_element(GST_OBJECT(self), s));
}

GstFlowReturn create(GstPushSrc* push, GstBuffer** out) {
  GstTesselSrc* self = GST_TESSEL_SRC(push);
  const tessel::gst::FrameShape& shape = *self->shape;
  // The capture API's waits cannot be interrupted; each is bounded (a frame's time, or the
  // frames a capture needs and about half a second more), so a flush waits at most that long.
  if (g_atomic_int_get(&self->flushing)) return GST_FLOW_FLUSHING;
  if (!self->streaming) {
    int status = tessel_stream_start(self->board);
    if (status != TESSEL_OK) {
      GST_ELEMENT_ERROR(self, RESOURCE, READ,
                        ("Board %d cannot stream: %s", self->boardIndex, tessel_strerror(status)),
                        ("tessel_stream_start returned %d", status));
      return GST_FLOW_ERROR;
    }
    self->streaming = TRUE;
  }

  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, shape.size(), nullptr);
  GstMapInfo map;
  if (buffer == nullptr || !gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
    if (buffer != nullptr) gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("No memory for a frame of board %d.", self->boardIndex),
                      (nullptr));
    return GST_FLOW_ERROR;
  }
  tessel_frame_info info{};
  int status = tessel_stream_next(self->board, map.data, shape.stride(), map.size, shape.depth(), &info);
  gst_buffer_unmap(buffer, &map);
  if (status != TESSEL_OK) {
    gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(self, RESOURCE, READ,
                      ("Board %d gave no frame: %s", self->boardIndex, tessel_strerror(status)),
                      ("tessel_stream_next returned %d", status));
    return GST_FLOW_ERROR;
  }
  if (info.height != shape.height || info.width != shape.width) {
    gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(self, CORE, NEGOTIATION,
                      ("Board %d's frames changed shape while streaming.", self->boardIndex),
                      ("%ux%u, caps say %ux%u", info.width, info.height, shape.width, shape.height));
    return GST_FLOW_ERROR;
  }

  GstClock* clock = gst_element_get_clock(GST_ELEMENT(self));
  const GstClockTime pts =
      tessel::gst::runningTimeOf(clock, gst_element_get_base_time(GST_ELEMENT(self)), info.timestamp_ns);
  if (clock != nullptr) gst_object_unref(clock);
  GST_BUFFER_PTS(buffer) = pts;
  GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
  GST_BUFFER_DURATION(buffer) = shape.duration();
  GST_BUFFER_OFFSET(buffer) = info.sequence;
  GST_BUFFER_OFFSET_END(buffer) = info.sequence + 1;
  if (info.missed != 0) {
    GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    postMissed(self, info, pts);
  }
  *out = buffer;
  return GST_FLOW_OK;
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* param) {
  GstTesselSrc* self = GST_TESSEL_SRC(object);
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_BOARD:
      self->boardIndex = g_value_get_int(value);
      break;
    case PROP_CONTROLS:
      g_free(self->controls);
      self->controls = g_value_dup_string(value);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
  }
  GST_OBJECT_UNLOCK(self);
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* param) {
  GstTesselSrc* self = GST_TESSEL_SRC(object);
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_BOARD:
      g_value_set_int(value, self->boardIndex);
      break;
    case PROP_CONTROLS:
      g_value_set_string(value, self->controls);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
  }
  GST_OBJECT_UNLOCK(self);
}

void finalize(GObject* object) {
  GstTesselSrc* self = GST_TESSEL_SRC(object);
  closeBoard(self);
  g_free(self->controls);
  G_OBJECT_CLASS(gst_tessel_src_parent_class)->finalize(object);
}

}  // namespace

static void gst_tessel_src_class_init(GstTesselSrcClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
  GstPushSrcClass* push = GST_PUSH_SRC_CLASS(klass);

  GST_DEBUG_CATEGORY_INIT(tessel_src_debug, "tesselsrc", 0, "Tessel board source");
  object->set_property = setProperty;
  object->get_property = getProperty;
  object->finalize = finalize;

  const auto flags =
      static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY);
  g_object_class_install_property(
      object, PROP_BOARD,
      g_param_spec_int("board", "Board", "Index of the board (0, 1, ...)", 0, G_MAXINT, 0, flags));
  g_object_class_install_property(
      object, PROP_CONTROLS,
      g_param_spec_string("controls", "Controls",
                          "Settings applied to the board at start, as tesselctl set takes them "
                          "(\"format=frame precision=10 averaging=average count=16\")",
                          nullptr, flags));

  gst_element_class_set_static_metadata(element, "Tessel board source", "Source/Video",
                                        "Frames of a Tessel image board, live", "Tessel kit");
  gst_element_class_add_static_pad_template(element, &srcTemplate);

  base->start = start;
  base->stop = stop;
  base->get_caps = getCaps;
  base->query = query;
  base->unlock = unlock;
  base->unlock_stop = unlockStop;
  push->create = create;
}

static void gst_tessel_src_init(GstTesselSrc* self) {
  GstBaseSrc* base = GST_BASE_SRC(self);
  gst_base_src_set_live(base, TRUE);
  gst_base_src_set_format(base, GST_FORMAT_TIME);
  gst_base_src_set_do_timestamp(base, FALSE);
}
