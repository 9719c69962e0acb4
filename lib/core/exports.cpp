// C exports of binding and the primitives: thin wrappers over the core modules.
#include <cstdarg>

#include "lib/core/binding.h"
#include "lib/core/c_boundary.h"
#include "lib/core/frame_memory.h"
#include "lib/core/library_state.h"
#include "lib/core/port_access.h"
#include "lib/tessel.h"

using namespace tessel;

namespace {
// The platform path is chosen when the library is loaded.
[[gnu::constructor]] void chooseLibraryPath() {
  guardExport([] { libraryState(); });
}
}  // namespace

extern "C" {

int32_t setacsfrm(uintptr_t memoryBase, uint16_t ioBase, ...) {
  va_list rest;
  va_start(rest, ioBase);
  intptr_t handle = va_arg(rest, intptr_t);
  va_end(rest);
  return guardExport(0, [&] {
    setAccessFrame(libraryState(), memoryBase, ioBase, handle);
    return 1;
  });
}

int32_t setacsfvb(uintptr_t memoryBase, uint16_t ioBase, intptr_t handle) {
  return guardExport(0, [&] {
    setAccessFrame(libraryState(), memoryBase, ioBase, handle);
    return 1;
  });
}

intptr_t frmOpen(int32_t deviceId, int32_t boardIndex, uintptr_t* memoryBase, uint16_t* ioBase) {
  return guardExport<intptr_t>(
      0, [&] { return openFrame(libraryState(), deviceId, boardIndex, memoryBase, ioBase); });
}

int32_t frmClose(uintptr_t memoryBase) {
  return guardExport(0, [&] { return closeFrame(libraryState(), memoryBase); });
}

uint32_t GetPCI(int32_t offset, int32_t boardIndex) {
  return guardExport(
      0xFFFFFFFFu, [&] { return readPciConfigDirect(libraryState(), offset, boardIndex, TESSEL_DEVICE_ID); });
}

int32_t cgeterr(void) {
  return guardExport(0, [] { return libraryState().lastError; });
}

void vmwr_b(int32_t offset, int32_t value) {
  guardExport([&] { writeFrame(libraryState(), offset, static_cast<uint8_t>(value)); });
}
void vmwr_w(int32_t offset, int32_t value) {
  guardExport([&] { writeFrame(libraryState(), offset, static_cast<uint16_t>(value)); });
}
void vmwr_d(int32_t offset, int32_t value) {
  guardExport([&] { writeFrame(libraryState(), offset, static_cast<uint32_t>(value)); });
}
uint16_t vmrd_b(int32_t offset) {
  return guardExport<uint16_t>(0, [&] { return readFrame<uint8_t>(libraryState(), offset); });
}
uint32_t vmrd_w(int32_t offset) {
  return guardExport<uint32_t>(0, [&] { return readFrame<uint16_t>(libraryState(), offset); });
}
uint32_t vmrd_d(int32_t offset) {
  return guardExport<uint32_t>(0, [&] { return readFrame<uint32_t>(libraryState(), offset); });
}

// Absolute addresses are the caller's own; only the null address is refused.
uint16_t mrd_b(uintptr_t address) { return address == 0 ? 0 : *reinterpret_cast<volatile uint8_t*>(address); }
void mwr_b(uintptr_t address, int32_t value) {
  if (address != 0) *reinterpret_cast<volatile uint8_t*>(address) = static_cast<uint8_t>(value);
}

int32_t _vinp(uint16_t port) {
  return guardExport(-1, [&] { return inPort8(libraryState(), port); });
}
int32_t _vinpw(uint16_t port) {
  return guardExport(0xFFFF, [&] { return inPort16(libraryState(), port); });
}
int32_t _voutp(uint16_t port, int32_t value) {
  return guardExport(0, [&] { return outPort8(libraryState(), port, value); });
}
int32_t _voutpw(uint16_t port, int32_t value) {
  return guardExport(0, [&] { return outPort16(libraryState(), port, value); });
}
int32_t outb(uint16_t reg, uint16_t value) {
  return guardExport(0, [&] { return outRegister(libraryState(), reg, value); });
}
int32_t outdw(uint32_t value) {
  return guardExport(0, [&] { return outDword(libraryState(), value); });
}
uint32_t indw(void) {
  return guardExport(0xFFFFFFFFu, [] { return inDword(libraryState()); });
}

}  // extern "C"
