/* The Tessel board access library: binding a board, frame memory and register access, image
 * files, drawing, image processing, the control panel and the live view.
 *
 * Operations that can fail return 1 on success and 0 on failure and leave an error code that
 * cgeterr() returns (TESSEL_ERR_*). Successful operations never clear it. The library's state is
 * process-wide: one thread at a time. */
#ifndef TESSEL_H
#define TESSEL_H

#include <stddef.h>
#include <stdint.h>

#include "tessel_registers.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TESSEL_API __attribute__((visibility("default")))
#else
#define TESSEL_API
#endif

/* PCI identity of the board. */
#define TESSEL_DEVICE_ID 0x0A5C
#define TESSEL_VENDOR_ID 0x1D7A

/* Error codes returned by cgeterr(). */
#define TESSEL_ERR_TEN_BIT_MODE 1       /* the board is in 10-bit precision */
#define TESSEL_ERR_OUTSIDE_FRAME 2      /* the rectangle or position lies outside the frame */
#define TESSEL_ERR_FILE_OPEN 3          /* a file cannot be created or opened */
#define TESSEL_ERR_FILE_READ 4          /* a read or seek failed, or the file is too short */
#define TESSEL_ERR_FILE_WRITE 5         /* fewer bytes were written than asked */
#define TESSEL_ERR_NO_MEMORY 6          /* a working buffer cannot be allocated */
#define TESSEL_ERR_PALETTE_TOO_LARGE 7  /* a BMP declares more than 256 palette entries */
#define TESSEL_ERR_END_OF_FILE 8        /* a raw image ended early */

/* Binding. setacsfrm takes the driver handle (intptr_t) as the first argument of its variable
 * part. frmOpen returns the driver handle, 0 when the driver cannot be opened; a missing board
 * gives memory base all ones and I/O base 0xFFFF. */
TESSEL_API int32_t setacsfrm(uintptr_t memoryBase, uint16_t ioBase, ...);
TESSEL_API int32_t setacsfvb(uintptr_t memoryBase, uint16_t ioBase, intptr_t handle);
TESSEL_API intptr_t frmOpen(int32_t deviceId, int32_t boardIndex, uintptr_t *memoryBase, uint16_t *ioBase);
TESSEL_API int32_t frmClose(uintptr_t memoryBase);
TESSEL_API uint32_t GetPCI(int32_t offset, int32_t boardIndex);
TESSEL_API int32_t cgeterr(void);

/* Frame memory relative to the memory base, any address, ports and board registers. outb writes
 * board register (reg AND 3); a program that also includes <sys/io.h>, which declares an outb of
 * its own, defines TESSEL_PREFIX_PORT_FUNCTIONS first (below). */
TESSEL_API void vmwr_b(int32_t offset, int32_t value);
TESSEL_API void vmwr_w(int32_t offset, int32_t value);
TESSEL_API void vmwr_d(int32_t offset, int32_t value);
TESSEL_API uint16_t vmrd_b(int32_t offset);
TESSEL_API uint32_t vmrd_w(int32_t offset);
TESSEL_API uint32_t vmrd_d(int32_t offset);
TESSEL_API uint16_t mrd_b(uintptr_t address);
TESSEL_API void mwr_b(uintptr_t address, int32_t value);
TESSEL_API int32_t _vinp(uint16_t port);
TESSEL_API int32_t _vinpw(uint16_t port);
TESSEL_API int32_t _voutp(uint16_t port, int32_t value);
TESSEL_API int32_t _voutpw(uint16_t port, int32_t value);
#ifndef TESSEL_PREFIX_PORT_FUNCTIONS
TESSEL_API int32_t outb(uint16_t reg, uint16_t value);
TESSEL_API int32_t outdw(uint32_t value);
TESSEL_API uint32_t indw(void);
#else
/* The same three exports under names that leave outb to <sys/io.h> (whose outb writes a port
 * directly and takes its arguments the other way round): define TESSEL_PREFIX_PORT_FUNCTIONS
 * before including this header, and call tessel_outb, tessel_outdw and tessel_indw. They are bound
 * to the library's outb, outdw and indw by symbol name (GCC and Clang, C and C++). */
#if !defined(__GNUC__)
#error "TESSEL_PREFIX_PORT_FUNCTIONS needs a compiler that binds a declaration to a symbol name (__asm__)"
#endif
TESSEL_API int32_t tessel_outb(uint16_t reg, uint16_t value) __asm__("outb");
TESSEL_API int32_t tessel_outdw(uint32_t value) __asm__("outdw");
TESSEL_API uint32_t tessel_indw(void) __asm__("indw");
#endif

/* Image files: the raw frame image and 8-bit BMP. */
TESSEL_API int32_t grabstore(const char *path);
TESSEL_API int32_t grabrestore(const char *path);
TESSEL_API int32_t csavedibm(const char *path, int32_t x, int32_t y, int32_t w, int32_t h);
TESSEL_API int32_t cloaddibm(const char *path, int32_t x, int32_t y, int32_t w, int32_t h);

/* Drawing. mode / type: 0 XOR, 1 OR, 2 SET, 3 SET (grabpaint) or box fill (text). */
TESSEL_API int32_t grabpaint(int32_t x, int32_t y, int32_t w, int32_t h, int32_t intensity, int32_t mode);
TESSEL_API int32_t setdspfont(const void *logfont60);
TESSEL_API int32_t strdsp(int32_t x, int32_t y, int32_t intensity, int32_t type, const char *text);
TESSEL_API int32_t chdsp(int32_t x, int32_t y, int32_t intensity, int32_t type, int32_t code);

/* Image processing. */
TESSEL_API int32_t cconvm(const int16_t kernel[12]);
TESSEL_API int32_t binConvrt(int32_t threshold, int32_t page, uint8_t *destination, int32_t step);
TESSEL_API int32_t transVdata(int32_t page, uint8_t *destination, int32_t step);
TESSEL_API int32_t checkMMX(void);

/* Control panel and live view. The live view's window is an X11 Window id on the display that
 * $DISPLAY names (what Qt's winId() gives under xcb); window 0 is the whole screen (its root
 * window), which the view then draws over. TS_DDrawCreate returns 7, or -1 when no display can be opened.
 * TS_DDrawGetparms returns 0, -1 before TS_DDrawCreate, -2 when the display cannot be described,
 * -3 for a depth the view cannot show (it shows 8, 24 and 32 bits per pixel), -4 when there is no
 * such window; a failed binding leaves the one before in force. TS_DDrawShow returns 0 when it
 * drew (or nothing is bound), else the X error that stopped it. */
TESSEL_API int32_t cpanel(uintptr_t parentWindow, int32_t boardIndex);
TESSEL_API int32_t TS_DDrawCreate(void);
TESSEL_API int32_t TS_DDrawGetparms(uintptr_t window, int32_t header);
TESSEL_API int32_t TS_DDrawShow(void);
TESSEL_API void TS_DDrawRelease(void);
TESSEL_API int32_t PalChange(uintptr_t window);

/* Capture: frames for today's programs.
 *
 * A board bound with tessel_open has a binding of its own: the exports above keep working on the
 * board that frmOpen or setacsfrm bound last, and a program may use both. One thread at a time
 * per board handle. Each call returns TESSEL_OK (0) or a negative TESSEL_E_* code.
 *
 * A frame is the picture in display order (the line order of the BMP save): 640 pixels a line,
 * 512 lines, or 256 in the formats that keep one field (TESSEL_FORMAT_SEPARATE_EVEN/ODD). Line y
 * goes to dst + y * stride; `size` is the buffer's size, at least (lines - 1) * stride + one line.
 * `depth` 8 gives one byte a pixel (a 10-bit level keeps its upper 8 bits); 16 gives a uint16_t a
 * pixel in the machine's byte order holding the 10-bit level, 0..1023 (an 8-bit level is shifted
 * up by 2). info->bits tells the precision the board stored.
 *
 * Each frame's info carries a sequence number, the CLOCK_MONOTONIC time of the capture's end and
 * the frames missed since the frame before. In a stream the sequence counts the board's results
 * (one per frame, or per N frames when averaging N) from 0, and a jump shows missed frames:
 * sequence = previous + missed + 1. tessel_capture counts its captures and misses none.
 *
 * Waits are bounded by video time: a capture that does not end within its frames and some to
 * spare gives TESSEL_E_CAPTURE_STUCK, a stopped field toggle TESSEL_E_NO_VIDEO, a board that
 * left the bus TESSEL_E_REMOVED: within the frames the capture needs and about half a second
 * more (at once for a removed board); none of them holds the caller.
 *
 * Streaming: where the board has the write-page function and stores 8-bit pixels, the board
 * writes each frame alternately into page 0 and page 1 (write-page modes 2 and 3) and starts the
 * next frame before the last one is copied out: no frame is lost as long as the program asks for
 * the next one within a frame's time. Without the write-page function, in 10-bit precision (a
 * frame then spans two pages) and when integrating, the board writes into its usual page (the
 * access page, or the write page register 3 selects) and the next capture starts only once the
 * frame has been copied out, just before tessel_stream_next returns (an integrating one only when
 * the program asks for the next frame). Either way the board takes at most one frame ahead: frames
 * that pass while the program is away are missed, and counted. Streaming overwrites pages 0 and 1
 * (or that usual page); tessel_stream_stop lets the capture under way end and puts register 3
 * back. */
typedef struct tessel_board tessel_board;

typedef struct tessel_frame_info {
  uint64_t sequence;      /* see above */
  int64_t timestamp_ns;   /* CLOCK_MONOTONIC nanoseconds at the capture's end */
  uint32_t missed;        /* frames missed since the frame before */
  uint32_t width;         /* 640 */
  uint32_t height;        /* 512 or 256 */
  uint32_t bits;          /* precision the board stored: 8 or 10 */
  uint32_t memory_format; /* TESSEL_FORMAT_* */
  uint32_t page;          /* the page of frame memory the frame was captured into */
} tessel_frame_info;

enum tessel_status {
  TESSEL_OK = 0,
  TESSEL_E_INVALID = -1,        /* a null handle or buffer, a depth other than 8 or 16, a short stride */
  TESSEL_E_BUFFER = -2,         /* the buffer is smaller than the frame */
  TESSEL_E_NO_DRIVER = -3,      /* the board driver cannot be opened */
  TESSEL_E_NO_BOARD = -4,       /* there is no board of that index */
  TESSEL_E_REMOVED = -5,        /* the board no longer answers */
  TESSEL_E_CAPTURE_STUCK = -6,  /* the board did not end the capture within its frames */
  TESSEL_E_NO_VIDEO = -7,       /* the field toggle stopped: no video reaches the board */
  TESSEL_E_STREAMING = -8,      /* a capture while streaming, or a stream call out of turn */
  TESSEL_E_NO_MEMORY = -9,
  TESSEL_E_OUTSIDE_MEMORY = -10, /* the frame would run past the board's frame memory */
  /* An assignment refused (unknown name or value, or one the board cannot take); nothing of the
     call was applied. */
  TESSEL_E_CONTROL = -11
};

/* Binds board `index` (0, 1, ...); null on failure with the code in *error (error may be null). */
TESSEL_API tessel_board *tessel_open(int index, int *error);
/* Stops a stream and releases the binding; a null handle is ignored. */
TESSEL_API void tessel_close(tessel_board *board);
/* One frame with the board's settings (memory format, precision, averaging or integration). */
TESSEL_API int tessel_capture(tessel_board *board, void *dst, size_t stride, size_t size, int depth,
                              tessel_frame_info *info);
TESSEL_API int tessel_stream_start(tessel_board *board);
/* The next frame of the stream: waits for it (bounded) and copies it out. */
TESSEL_API int tessel_stream_next(tessel_board *board, void *dst, size_t stride, size_t size, int depth,
                                  tessel_frame_info *info);
TESSEL_API int tessel_stream_stop(tessel_board *board);
/* A sentence for a TESSEL_* status; never null. */
TESSEL_API const char *tessel_strerror(int status);

/* Controls: the board's settings in tesselctl's words, with tesselctl's checks and register writes
 * (the same module serves tesselctl, so the two give identical results). The names and values are
 * those of `tesselctl set` (tesselctl --help lists them). A call on a streaming board gives
 * TESSEL_E_STREAMING: the probes the controls make would move the stream's capture. A driver that
 * refused a register access gives TESSEL_E_REMOVED (what the board holds is then not known).
 *
 * Text out follows one rule: at most `size` bytes are written, always NUL-terminated when size is
 * at least 1 (the text cut to fit), and nothing is written when the pointer is null or size is 0. */

/* Applies blank-separated assignments ("format=frame averaging=average count=16"): all tried
 * before any is applied, applied in order, the same register writes as `tesselctl set`.
 * integration-count=N goes to tessel.dfn in the current directory, where the panel and the capture
 * calls take it from. TESSEL_OK, or TESSEL_E_CONTROL when one is refused (or the settings file
 * cannot be written) and nothing was applied; `message` (may be null) then receives tesselctl's
 * text of the refusal, and "" on success. */
TESSEL_API int tessel_set(tessel_board *board, const char *assignments, char *message, size_t message_size);

/* The value of control `name` as `set` takes it ("frame", "10", "on", ...) into `value`.
 * TESSEL_OK; TESSEL_E_CONTROL for an unknown name and for "lut", whose registers cannot be read;
 * TESSEL_E_BUFFER when the value was cut to fit. */
TESSEL_API int tessel_get(tessel_board *board, const char *name, char *value, size_t value_size);

/* `tesselctl status --json`'s object as UTF-8 JSON text. Like snprintf: returns the length the
 * whole text needs (without the NUL), or a negative TESSEL_E_* code; writes at most `size` bytes. */
TESSEL_API int tessel_status_json(tessel_board *board, char *json, size_t size);

/* `tesselctl list --json`'s array (every board: index, backend, revision, panel, memory in bytes,
 * units, I/O base, physical base, state), same convention. Needs no open board; each board is
 * bound for the moment it is read. TESSEL_E_NO_DRIVER when the driver cannot be opened,
 * TESSEL_E_REMOVED when it refused a request that tells whether a board is there. */
TESSEL_API int tessel_boards_json(char *json, size_t size);

/* The board's 2 MB frame-memory window (TESSEL_WINDOW_SIZE bytes: four pages of 512 lines of 1024
 * bytes) as this handle maps it, valid until tessel_close; null (and *size 0) for a null handle.
 * `size` may be null. */
TESSEL_API void *tessel_memory(tessel_board *board, size_t *size);

/* Makes this handle's board the one the older exports (grabstore, grabrestore, csavedibm,
 * cloaddibm, vmwr_b, outb, ...) work on, as setacsfrm would bind it, so that a program holding a
 * handle can save and load the kit's files. The binding lasts until another one replaces it or the
 * handle is closed; closing it leaves the older exports as before any binding (they then touch no
 * memory). TESSEL_OK or TESSEL_E_INVALID. */
TESSEL_API int tessel_bind(tessel_board *board);

#ifdef __cplusplus
}
#endif

#endif /* TESSEL_H */
