// The X11 display. The desktop is the root window; a lock hands out an image the size of the
// drawing rectangle (the same image while that size stays), and the unlock puts it into the
// window's client area at the rectangle's place and waits until the server has taken it (so the
// next lock may write the shared memory again). Errors of the server never end the program: the
// module's handler records them.
#include "platform/display/x11_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <vector>

namespace tessel::platform {
namespace {

// Xlib's error handler is one per process. Ours records the errors of the view's own connections
// and passes those of any other connection to the handler that was there before it.
XErrorHandler previousHandler = nullptr;
int openConnections = 0;
int lastErrorCode = 0;
std::vector<::Display*> ownConnections;

int recordError(::Display* display, XErrorEvent* event) {
  for (::Display* own : ownConnections) {
    if (own == display) {
      lastErrorCode = event->error_code;
      return 0;
    }
  }
  return previousHandler != nullptr ? previousHandler(display, event) : 0;
}

// Ours is put in at the first opening, but the program (or its toolkit) may have put its own in
// since, and Xlib's default handler ends the program: every step that talks to the server, where an
// error is to be expected (a window that is not there, or gone since), makes sure ours is in effect
// while it waits for the answer, and then puts back whatever was there.
class ErrorTrap {
 public:
  ErrorTrap() : before_(XSetErrorHandler(recordError)) {}
  ~ErrorTrap() {
    if (before_ != recordError) XSetErrorHandler(before_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  XErrorHandler before_;
};

// Sends what is queued, waits for the server, and gives the last error it reported meanwhile.
int syncErrors(::Display* display) {
  lastErrorCode = 0;
  XSync(display, False);
  return lastErrorCode;
}

class X11Display final : public Display {
 public:
  explicit X11Display(::Display* display) : x_(display) {
    ownConnections.push_back(x_);
    if (openConnections++ == 0) previousHandler = XSetErrorHandler(recordError);
    screen_ = DefaultScreen(x_);
    root_ = RootWindow(x_, screen_);
    visual_ = DefaultVisual(x_, screen_);
    depth_ = DefaultDepth(x_, screen_);
    gc_ = XCreateGC(x_, root_, 0, nullptr);
    int count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(x_, &count)) {
      for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth_) bitsPerPixel_ = formats[i].bits_per_pixel;
      XFree(formats);
    }
    int major = 0, minor = 0;
    Bool pixmaps = False;
    // Shared memory only reaches a server on this machine; where it is missing, images go by wire.
    shm_ = XShmQueryExtension(x_) && XShmQueryVersion(x_, &major, &minor, &pixmaps);
  }

  ~X11Display() override {
    ErrorTrap trap;
    dropImage();
    if (live_ != None) XFreeColormap(x_, live_);
    XFreeGC(x_, gc_);
    syncErrors(x_);
    std::erase(ownConnections, x_);
    if (--openConnections == 0) {
      // Put the earlier handler back, unless someone replaced ours meanwhile: then theirs stays.
      XErrorHandler current = XSetErrorHandler(previousHandler);
      if (current != recordError) XSetErrorHandler(current);
    }
    XCloseDisplay(x_);
  }

  bool describe(SurfaceDescription& out) override {
    const int visualClass = visual_->c_class;
    out = SurfaceDescription{};
    out.complete = bitsPerPixel_ != 0;
    out.paletteIndexed = visualClass == PseudoColor || visualClass == GrayScale;
    // Grey needs equal red, green and blue of 8 bits each, or a palette of our own.
    out.rgb = out.paletteIndexed || (visualClass == TrueColor && visual_->bits_per_rgb == 8);
    out.bitsPerPixel = bitsPerPixel_;
    out.width = DisplayWidth(x_, screen_);
    out.height = DisplayHeight(x_, screen_);
    out.pitch = out.width * bitsPerPixel_ / 8;
    out.readElsewhere = shm_;  // a plain image is copied by Xlib, in this process
    return true;
  }

  // An id that names no window gives BadWindow, which the trap records: false.
  bool clientArea(uintptr_t window, ScreenRect& out) override {
    ErrorTrap trap;
    const Window w = window == 0 ? root_ : static_cast<Window>(window);
    XWindowAttributes attributes{};
    lastErrorCode = 0;
    const Status known = XGetWindowAttributes(x_, w, &attributes);
    int x = 0, y = 0;
    Window child = None;
    if (!known || syncErrors(x_) != 0 || !XTranslateCoordinates(x_, w, root_, 0, 0, &x, &y, &child))
      return false;
    out = ScreenRect{x, y, x + attributes.width, y + attributes.height};
    target_ = w;
    origin_ = out;
    return true;
  }

  ScreenRect desktop() override {
    return ScreenRect{0, 0, DisplayWidth(x_, screen_), DisplayHeight(x_, screen_)};
  }

  int32_t lock(uintptr_t window, const ScreenRect& rect, uint8_t** first, int32_t* pitch) override {
    ErrorTrap trap;
    const Window w = window == 0 ? root_ : static_cast<Window>(window);
    if (w != target_) {
      ScreenRect ignored;
      if (!clientArea(window, ignored)) return BadWindow;
    }
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    kept_ = image_ != nullptr && image_->width == width && image_->height == height;
    if (!kept_) {
      dropImage();
      if (!makeImage(width, height)) return BadAlloc;
    }
    placeX_ = rect.left - origin_.left;
    placeY_ = rect.top - origin_.top;
    *first = reinterpret_cast<uint8_t*>(image_->data);
    *pitch = image_->bytes_per_line;
    sent_ = 0;
    lastErrorCode = 0;  // the server's errors from here to unlock are the picture's
    return 0;
  }

  // The image is ours alone: the server only reads it, and only while a put is under way.
  bool keepsPicture() const override { return kept_; }

  void send(int32_t top, int32_t bottom) override {
    if (image_ == nullptr || top != sent_ || bottom <= top || bottom > image_->height) return;
    ErrorTrap trap;
    put(top, bottom);
    XFlush(x_);
  }

  int32_t unlock() override {
    if (image_ == nullptr) return BadAlloc;
    ErrorTrap trap;  // the window may be gone since the lock
    if (sent_ < image_->height) put(sent_, image_->height);
    sent_ = 0;
    XSync(x_, False);
    return lastErrorCode;
  }

  // Rows [top, bottom) of the image into the window; the server reads shared memory when it takes
  // the request, so the rows must stay as they are until the next round trip.
  void put(int32_t top, int32_t bottom) {
    if (shared_)
      XShmPutImage(x_, target_, gc_, image_, 0, top, placeX_, placeY_ + top, image_->width, bottom - top,
                   False);
    else
      XPutImage(x_, target_, gc_, image_, 0, top, placeX_, placeY_ + top, image_->width, bottom - top);
    sent_ = bottom;
  }

  void createPalette(std::span<const PaletteColour> colours, int32_t firstIndex) override {
    if (visual_->c_class != PseudoColor && visual_->c_class != GrayScale) return;
    ErrorTrap trap;
    if (live_ != None) XFreeColormap(x_, live_);
    // A colormap of our own puts each grey at the index chosen; the other entries keep the
    // colours of the screen's colormap, so other windows look the same while ours is installed.
    former_ = DefaultColormap(x_, screen_);
    const int entries = visual_->map_entries;
    std::vector<XColor> cells(entries);
    for (int i = 0; i < entries; ++i) cells[i].pixel = static_cast<unsigned long>(i);
    XQueryColors(x_, former_, cells.data(), entries);
    for (size_t k = 0; k < colours.size() && firstIndex + static_cast<int>(k) < entries; ++k) {
      XColor& cell = cells[firstIndex + k];
      cell.red = static_cast<unsigned short>(colours[k].red * 0x101);
      cell.green = static_cast<unsigned short>(colours[k].green * 0x101);
      cell.blue = static_cast<unsigned short>(colours[k].blue * 0x101);
    }
    for (XColor& cell : cells) cell.flags = DoRed | DoGreen | DoBlue;
    live_ = XCreateColormap(x_, root_, visual_, AllocAll);
    XStoreColors(x_, live_, cells.data(), entries);
    syncErrors(x_);
  }

  void selectPalette(uintptr_t window) override {
    ErrorTrap trap;  // the window may be none, or gone
    if (window == 0) {
      if (former_ != None) XInstallColormap(x_, former_);
    } else if (live_ != None) {
      XSetWindowColormap(x_, static_cast<Window>(window), live_);
      XInstallColormap(x_, live_);
    }
    syncErrors(x_);
  }

  void deletePalette() override {
    ErrorTrap trap;
    if (live_ != None) XFreeColormap(x_, live_);
    live_ = None;
    syncErrors(x_);
  }

 private:
  bool makeImage(int width, int height) {
    if (shm_) {
      image_ = XShmCreateImage(x_, visual_, depth_, ZPixmap, nullptr, &segment_, width, height);
      if (image_ != nullptr) {
        segment_.shmid =
            shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * height, IPC_CREAT | 0600);
        void* memory = segment_.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(segment_.shmid, nullptr, 0);
        if (memory != reinterpret_cast<void*>(-1)) {
          segment_.shmaddr = image_->data = static_cast<char*>(memory);
          segment_.readOnly = False;
          lastErrorCode = 0;
          const bool attached = XShmAttach(x_, &segment_) && syncErrors(x_) == 0;
          // Marked for removal now: it goes away when both sides have detached, even after a crash.
          shmctl(segment_.shmid, IPC_RMID, nullptr);
          if (attached) {
            shared_ = true;
            return true;
          }
          shmdt(memory);
        } else if (segment_.shmid >= 0) {
          shmctl(segment_.shmid, IPC_RMID, nullptr);
        }
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
      }
      shm_ = false;  // the server cannot share memory with us (another machine): go by wire
    }
    image_ = XCreateImage(x_, visual_, depth_, ZPixmap, 0, nullptr, width, height, 32, 0);
    if (image_ == nullptr) return false;
    image_->data = static_cast<char*>(std::malloc(static_cast<size_t>(image_->bytes_per_line) * height));
    if (image_->data == nullptr) {
      XDestroyImage(image_);
      image_ = nullptr;
      return false;
    }
    shared_ = false;
    return true;
  }

  void dropImage() {
    if (image_ == nullptr) return;
    if (shared_) {
      XShmDetach(x_, &segment_);
      XSync(x_, False);
      shmdt(segment_.shmaddr);
      image_->data = nullptr;
    }
    XDestroyImage(image_);  // frees the data of a plain image
    image_ = nullptr;
    shared_ = false;
  }

  ::Display* x_;
  int screen_ = 0;
  Window root_ = None;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  int bitsPerPixel_ = 0;
  GC gc_ = nullptr;
  bool shm_ = false;

  Window target_ = None;
  ScreenRect origin_;
  XImage* image_ = nullptr;
  bool shared_ = false;
  XShmSegmentInfo segment_{};
  int placeX_ = 0;
  int placeY_ = 0;
  int32_t sent_ = 0;   // rows of the locked image put so far
  bool kept_ = false;  // the locked image is the one locked before

  Colormap former_ = None;
  Colormap live_ = None;
};

}  // namespace

std::unique_ptr<Display> X11Displays::open(int32_t* code) {
  const char* name = std::getenv("DISPLAY");
  ::Display* x = name != nullptr && *name != '\0' ? XOpenDisplay(name) : nullptr;
  if (x == nullptr) {
    *code = -1;
    return nullptr;
  }
  *code = 0;
  return std::make_unique<X11Display>(x);
}

}  // namespace tessel::platform
