// Binding a board: opening the driver, mapping the frame-memory window, finding the I/O base, and
// reading PCI configuration space directly.
#pragma once

#include <cstdint>

#include "lib/core/library_state.h"

namespace tessel {

// Installs a board that the caller bound itself; the caller keeps owning handle and mapping.
void setAccessFrame(LibraryState& s, uintptr_t memoryBase, uint16_t ioBase, intptr_t driverHandle);

// Binds board `boardIndex`: returns the driver handle (0 when the driver cannot be opened) and
// gives the memory base (all ones when the board is missing) and the I/O base (0xFFFF likewise).
intptr_t openFrame(LibraryState& s, int32_t deviceId, int32_t boardIndex, uintptr_t* memoryBase,
                   uint16_t* ioBase);

// Unmaps `memoryBase` and closes the driver; nonzero when a driver was open.
int32_t closeFrame(LibraryState& s, uintptr_t memoryBase);

// The configuration dword at `offset` of the boardIndex-th board with `deviceId`, read through the
// configuration ports, or all ones when there is no such board.
uint32_t readPciConfigDirect(LibraryState& s, int32_t offset, int32_t boardIndex, uint16_t deviceId);

}  // namespace tessel
