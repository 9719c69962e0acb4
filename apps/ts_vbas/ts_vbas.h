/* ts_vbas: the board library of form-based programs (the curve demo). It selects one board and
 * gives byte, word and dword access to that board's frame memory and registers, on top of the
 * Tessel library.
 *
 * The routines carry the names that form-based programs declare, which are also names of the
 * Tessel library's own primitives; they are exported in the version node TS_VBAS_1, so a program
 * linked against this library binds to these and a program linked against the Tessel library
 * alone binds to its own. Programs usually load this library at run time and look the routines up
 * in its handle. Every routine does nothing (and reads 0) until brdSelect has selected a board. */
#ifndef TS_VBAS_H
#define TS_VBAS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TS_VBAS_API __attribute__((visibility("default")))
#else
#define TS_VBAS_API
#endif

/* Selects board `boardIndex` of the kind `deviceId` (0x0A5C): nonzero when it is selected, 0
 * when the driver cannot be opened or there is no such board. The routines below then act on it;
 * frame-memory offsets count from the start of its frame memory (access page 0). */
TS_VBAS_API int32_t brdSelect(int32_t deviceId, int32_t boardIndex);

/* Board registers: outb writes the low 8 bits of `value` to register (reg AND 3); outdw writes
 * registers 0-3 as one dword, indw reads them. */
TS_VBAS_API int32_t outb(uint16_t reg, uint16_t value);
TS_VBAS_API int32_t outdw(uint32_t value);
TS_VBAS_API uint32_t indw(void);

/* Frame memory. Accesses that would reach outside the board's 2 MB of frame memory are not made:
 * a write does nothing and a read yields 0. */
TS_VBAS_API uint16_t vmrd_b(int32_t offset);
TS_VBAS_API uint32_t vmrd_w(int32_t offset);
TS_VBAS_API uint32_t vmrd_d(int32_t offset);
TS_VBAS_API void vmwr_b(int32_t offset, int32_t value);
TS_VBAS_API void vmwr_w(int32_t offset, int32_t value);
TS_VBAS_API void vmwr_d(int32_t offset, int32_t value);

#ifdef __cplusplus
}
#endif

#endif /* TS_VBAS_H */
