// frmOpen, frmClose and the PCI scan over configuration mechanism #1.
#include "lib/core/binding.h"

#include "board/board_facts.h"

namespace tessel {
namespace {

constexpr uintptr_t kAllOnes = ~uintptr_t{0};

}  // namespace

void setAccessFrame(LibraryState& s, uintptr_t memoryBase, uint16_t ioBase, intptr_t driverHandle) {
  bool inMappedWindow =
      s.mappedWindow != 0 && memoryBase >= s.mappedWindow && memoryBase - s.mappedWindow < board::kWindowSize;
  if (!inMappedWindow) s.mappedWindow = 0;
  s.windowReleased = false;
  s.frame.memoryBase = memoryBase;
  s.frame.ioBase = ioBase;
  s.frame.driverHandle = driverHandle;
}

uint32_t readPciConfigDirect(LibraryState& s, int32_t offset, int32_t boardIndex, uint16_t deviceId) {
  platform::PortSpace& ports = *s.env.ports;
  const uint32_t wanted = uint32_t{deviceId} * 0x10000 + board::kVendorId;
  bool cached = (s.pciCache.address & 0x7FFFFFFE) != 0 && s.pciCache.boardIndex == boardIndex;
  if (!cached) {
    int32_t matches = 0;
    bool found = false;
    for (uint32_t bus = 0; bus < 256 && !found; ++bus) {
      for (uint32_t device = 0; device < 32; ++device) {
        uint32_t address = 0x80000001 + bus * 0x10000 + device * 0x800;
        ports.out32(static_cast<uint16_t>(board::kPciConfigAddressPort), address);
        if (ports.in32(static_cast<uint16_t>(board::kPciConfigDataPort)) != wanted) continue;
        if (matches++ == boardIndex) {
          s.pciCache.address = address;
          s.pciCache.boardIndex = boardIndex;
          found = true;
          break;
        }
      }
    }
    if (!found) return 0xFFFFFFFF;
  }
  ports.out32(static_cast<uint16_t>(board::kPciConfigAddressPort),
              s.pciCache.address + static_cast<uint32_t>(offset));
  return ports.in32(static_cast<uint16_t>(board::kPciConfigDataPort));
}

intptr_t openFrame(LibraryState& s, int32_t deviceId, int32_t boardIndex, uintptr_t* memoryBase,
                   uint16_t* ioBase) {
  if (s.frame.driverHandle == 0) {
    auto driver = s.env.drivers->open(s.platformIsNt ? board::kNtDeviceName : board::kVxdDeviceName);
    if (!driver) return 0;
    s.frame.driverHandle = platform::toHandle(driver.release());
  }
  const auto id = static_cast<uint32_t>(deviceId);
  const auto index = static_cast<uint32_t>(boardIndex);

  uintptr_t window = kAllOnes;
  if (s.platformIsNt) {
    // A failed request reads as all ones, as a missing board does.
    window = boundDriver(s).mapFrameMemory(id, index).value_or(kAllOnes);
  } else {
    uint32_t bar0 = readPciConfigDirect(s, board::kPciBar0, boardIndex, static_cast<uint16_t>(deviceId));
    if (bar0 != 0xFFFFFFFF) window = boundDriver(s).vxdMapPhysical(bar0 & ~uint32_t{0xF}).value_or(kAllOnes);
  }
  s.frame.memoryBase = window;
  s.mappedWindow = window == kAllOnes ? 0 : window;
  s.windowReleased = false;
  if (memoryBase != nullptr) *memoryBase = window;

  uint16_t io = 0;
  if (s.platformIsNt) {
    io = static_cast<uint16_t>(boundDriver(s).readBaseAddress(id, index, 1).value_or(kAllOnes));
  } else {
    io = static_cast<uint16_t>(
        readPciConfigDirect(s, board::kPciBar1, boardIndex, static_cast<uint16_t>(deviceId)));
    if (io != 0xFFFF) io &= 0xFFF0;
  }
  s.frame.ioBase = io;
  if (ioBase != nullptr) *ioBase = io;
  return s.frame.driverHandle;
}

int32_t closeFrame(LibraryState& s, uintptr_t memoryBase) {
  if (s.frame.driverHandle != 0) {
    const platform::DriverClient driver = boundDriver(s);
    const bool unmapped = s.platformIsNt ? driver.unmapFrameMemory(memoryBase) : driver.vxdUnmap(memoryBase);
    // The memory base keeps its value, but once the library's own window is gone it names no
    // memory: the operations then behave as before binding instead of touching a released mapping.
    if (unmapped && s.mappedWindow != 0 && memoryBase == s.mappedWindow) {
      s.mappedWindow = 0;
      s.windowReleased = true;
    }
  }
  bool closed = platform::closeHandle(s.frame.driverHandle);
  s.frame.driverHandle = 0;
  return closed ? 1 : 0;
}

}  // namespace tessel
