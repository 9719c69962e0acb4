/* The Tessel board's registers: the four byte registers at the I/O base (register n at I/O base
 * + n, reached with _vinp/_voutp or outb) and the input look-up table's two word registers.
 * The one home of these bits: the library and the simulated board take them from here.
 *
 * Register 0 (capture and display), register 1 (memory and camera), register 2 (averaging unit),
 * register 3 (write page). A bit that reads differently from what is written has a _READ name. */
#ifndef TESSEL_REGISTERS_H
#define TESSEL_REGISTERS_H

/* Register offsets from the I/O base. */
#define TESSEL_REG_CAPTURE 0     /* register 0 */
#define TESSEL_REG_MEMORY 1      /* register 1 */
#define TESSEL_REG_AVERAGING 2   /* register 2 */
#define TESSEL_REG_WRITE_PAGE 3  /* register 3 */
#define TESSEL_REG_LUT_ADDRESS 16 /* 16-bit, written only: entry 0-1023 in bits 0-9, bit 15 set */
#define TESSEL_REG_LUT_DATA 18    /* 16-bit, written only: the entry's value, 0-1023 */

/* Register 0. */
#define TESSEL_REG0_CAPTURE_START 0x01      /* written 1: starts a capture; read: capture running */
#define TESSEL_REG0_MEMORY_FORMAT 0x06      /* bits 1-2: TESSEL_FORMAT_* */
#define TESSEL_REG0_DISPLAY_SOURCE 0x18     /* bits 3-4: TESSEL_DISPLAY_* */
#define TESSEL_REG0_AUX_IMAGE 0x20          /* shows the auxiliary image */
#define TESSEL_REG0_POSITION_CORRECTION_OFF 0x40
#define TESSEL_REG0_CONTINUOUS 0x80         /* written with bit 0: captures continuously */
#define TESSEL_REG0_FIELD_TOGGLE_READ 0x80  /* read: changes at every video field */

/* Memory formats (register 0 AND TESSEL_REG0_MEMORY_FORMAT). */
#define TESSEL_FORMAT_MIX 0x00            /* one interlaced frame, 512 lines in display order */
#define TESSEL_FORMAT_SEPARATE_EVEN 0x02  /* the even field alone, 256 lines */
#define TESSEL_FORMAT_SEPARATE_ODD 0x04   /* the odd field alone, 256 lines */
#define TESSEL_FORMAT_SEPARATE_FRAME 0x06 /* both fields apart: even lines, then odd lines */

/* Display sources (register 0 AND TESSEL_REG0_DISPLAY_SOURCE). */
#define TESSEL_DISPLAY_LIVE 0x08
#define TESSEL_DISPLAY_MEMORY 0x10
#define TESSEL_DISPLAY_BOTH 0x18

/* Register 1. */
#define TESSEL_REG1_ACCESS_PAGE 0x03  /* bits 0-1: the page programs work on */
#define TESSEL_REG1_BURST 0x04
#define TESSEL_REG1_TEN_BIT 0x10      /* pixels are 10-bit, two bytes each, little-endian */
#define TESSEL_REG1_CAMERA_CONNECT 0x40
#define TESSEL_REG1_LATCH 0x80        /* written 1 with a change of bit 4 or 6; never read */

/* Register 2. */
#define TESSEL_REG2_CODE 0x47                /* bits 0-2 and 6: the averaging code */
#define TESSEL_REG2_WRITE 0x08               /* written with every averaging code */
#define TESSEL_REG2_NO_UNIT_READ 0x08        /* read: no averaging unit fitted */
#define TESSEL_REG2_EXTENDED_READ 0x40       /* read: counts up to 256 offered */
#define TESSEL_REG2_SYNC_READ 0x80           /* read right after a capture start */
#define TESSEL_REG2_UNIT_PROBE 0x09          /* written to probe for the unit */
#define TESSEL_REG2_EXTENDED_PROBE 0x40      /* written alone to probe for counts up to 256 */
#define TESSEL_REG2_INTEGRATE_END 0x18       /* written after an integrating capture */
/* Averaging codes: 2^n frames for code n (1-6), 128 and 256 on the extended unit, integrating. */
#define TESSEL_AVERAGING_OFF 0x00
#define TESSEL_AVERAGING_2 0x01
#define TESSEL_AVERAGING_4 0x02
#define TESSEL_AVERAGING_8 0x03
#define TESSEL_AVERAGING_16 0x04
#define TESSEL_AVERAGING_32 0x05
#define TESSEL_AVERAGING_64 0x06
#define TESSEL_AVERAGING_128 0x45
#define TESSEL_AVERAGING_256 0x46
#define TESSEL_AVERAGING_INTEGRATE 0x07

/* Register 3. */
#define TESSEL_REG3_MODE 0x07          /* bits 0-2: TESSEL_WRITE_PAGE_* */
#define TESSEL_REG3_WRITE 0x08         /* written with every mode */
#define TESSEL_REG3_PRESENT_READ 0x08  /* read: the write-page function is fitted */
/* Write-page modes: where a capture writes instead of the access page. */
#define TESSEL_WRITE_PAGE_OFF 0
#define TESSEL_WRITE_PAGE_0_EXCLUSIVE 2
#define TESSEL_WRITE_PAGE_1_EXCLUSIVE 3
#define TESSEL_WRITE_PAGE_0_DUAL 4       /* boards of revision below 5 */
#define TESSEL_WRITE_PAGE_1_DUAL 5       /* boards of revision below 5 */
#define TESSEL_WRITE_PAGE_0_SAME_BANK 6  /* boards of revision 5 and above */
#define TESSEL_WRITE_PAGE_1_SAME_BANK 7  /* boards of revision 5 and above */

/* Look-up-table address register. */
#define TESSEL_LUT_ADDRESS_WRITE 0x8000 /* bit 15, set in every address write */
#define TESSEL_LUT_MAX_LEVEL 1023

/* Frame memory: four access pages of 512 KB; lines of 1024 bytes (2048 in 10-bit precision) with
 * 640 pixels; field area 1 at 0x40000 (0x80000 in 10-bit precision). */
#define TESSEL_WINDOW_SIZE 0x200000
#define TESSEL_PAGE_SIZE 0x80000
#define TESSEL_LINE_PITCH 1024
#define TESSEL_FRAME_WIDTH 640
#define TESSEL_FRAME_LINES 512
#define TESSEL_FIELD_AREA_1 0x40000

#endif /* TESSEL_REGISTERS_H */
