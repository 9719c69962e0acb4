/* The Tessel board access library: binding a board, frame memory and register access, image
 * files, drawing, image processing, the control panel and the live view.
 *
 * Operations that can fail return 1 on success and 0 on failure and leave an error code that
 * cgeterr() returns (TESSEL_ERR_*). Successful operations never clear it. The library's state is
 * process-wide: one thread at a time. */
#ifndef TESSEL_H
#define TESSEL_H

#include <stdint.h>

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

#ifdef __cplusplus
}
#endif

#endif /* TESSEL_H */
