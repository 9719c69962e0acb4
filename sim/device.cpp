// Serving driver requests on the simulated machine.
#include "sim/device.h"

#include "board/board_facts.h"
#include "platform/ascii.h"
#include "sim/capture_engine.h"

namespace tessel::sim {

using namespace tessel::board;
using platform::DriverRequest;

namespace {

constexpr uintptr_t kAllOnes = ~uintptr_t{0};

bool sameName(std::string_view a, const char* b) { return platform::sameIgnoringAsciiCase(a, b); }

// Arguments a request carries, by its input length (8 bytes: one, 12: two, 16: three).
int argumentsIn(uint32_t inBytes) { return inBytes >= 16 ? 3 : inBytes >= 12 ? 2 : inBytes >= 8 ? 1 : 0; }

}  // namespace

Device::Device(std::shared_ptr<Machine> machine, bool vxd)
    : machine_(std::move(machine)), ports_(machine_), vxd_(vxd), removalsAtOpen_(machine_->removals()) {}

std::unique_ptr<Device> Device::open(std::string_view name, std::shared_ptr<Machine> machine,
                                     std::string* error) {
  bool vxd = sameName(name, kVxdDeviceName);
  if (!vxd && !sameName(name, kNtDeviceName)) {
    if (error != nullptr) *error = "no such device";
    return nullptr;
  }
  if (!machine) {
    if (error != nullptr && error->empty()) *error = "the simulated board cannot be used";
    return nullptr;
  }
  if (!machine->plugged()) {
    if (error != nullptr) *error = "the driver is not loaded (tesselsim unplug)";
    return nullptr;
  }
  if (machine->faultOn(Fault::BoardRemoved)) {
    if (error != nullptr) *error = "the board has been removed (tesselsim fault board-removed)";
    return nullptr;
  }
  // Opening the board is using it: a capture that runs without its engine (killed, say) gets it
  // back. Where none can be started, the programs that read the board keep the capture going.
  std::string unused;
  superviseCaptureEngine(*machine, unused);
  return std::unique_ptr<Device>(new Device(std::move(machine), vxd));
}

int Device::boardIndex(uintptr_t deviceId, uintptr_t index) const {
  if ((deviceId & 0xFFFFFFFF) != kDeviceId) return -1;
  auto i = static_cast<int32_t>(index);
  if (i < 0 || static_cast<uint32_t>(i) >= machine_->boardCount()) return -1;
  return i;
}

bool Device::boardGone() const { return machine_->removals() != removalsAtOpen_; }

void Device::prepareFrameWrite(uintptr_t address, size_t length) {
  Machine::prepareWindowWrite(address, length);
}

bool Device::ioControl(uint32_t code, DriverRequest& block, uint32_t inBytes) {
  machine_->noticeRemoval();
  if (boardGone()) {
    // Releasing what it handed out is all a driver still does for a board that is gone.
    bool release = code == (vxd_ ? kVxdUnmap : kUnmapFrameMemory);
    if (!release) return false;
  } else if (machine_->refusesRequest()) {
    return false;
  }
  return vxd_ ? serveVxd(code, block, inBytes) : serveNt(code, block, inBytes);
}

bool Device::serveNt(uint32_t code, DriverRequest& block, uint32_t inBytes) {
  int args = argumentsIn(inBytes);
  auto port = static_cast<uint16_t>(block.args[0]);
  switch (code) {
    case kMapFrameMemory: {
      if (args < 3) return false;
      int board = boardIndex(block.args[1], block.args[2]);
      uint8_t* window = board < 0 ? nullptr : machine_->mapWindow(static_cast<uint32_t>(board));
      block.reply = window == nullptr ? kAllOnes : reinterpret_cast<uintptr_t>(window);
      return true;
    }
    case kUnmapFrameMemory:
      if (args < 1) return false;
      Machine::unmapWindow(block.args[0]);
      return true;
    case kReadBaseAddress: {
      if (args < 3) return false;
      int board = boardIndex(block.args[0], block.args[1]);
      if (board < 0 || block.args[2] > 1) {
        block.reply = kAllOnes;
      } else if (block.args[2] == 1) {
        block.reply = ioBaseOf(static_cast<uint32_t>(board));
      } else {
        block.reply = physicalBaseOf(static_cast<uint32_t>(board)) | 0x8;
      }
      return true;
    }
    case kReadPciConfig: {
      if (args < 3) return false;
      int board = boardIndex(block.args[0], block.args[1]);
      block.reply = board < 0 ? kAllOnes
                              : ports_.pciConfig(pciBusOf(board), pciDeviceOf(board), 0,
                                                 static_cast<uint32_t>(block.args[2]));
      return true;
    }
    case kInPort8:
      if (args < 1) return false;
      block.reply = ports_.in8(port);
      return true;
    case kInPort16:
      if (args < 1) return false;
      block.reply = ports_.in16(port);
      return true;
    case kInPort32:
      if (args < 1) return false;
      block.reply = ports_.in32(port);
      return true;
    case kOutPort8:
      // A write the board refuses (a capture that cannot have its engine) fails the request.
      if (args < 2) return false;
      return ports_.out(port, static_cast<uint8_t>(block.args[1]), 1);
    case kOutPort16:
      // A word port write: value bits above 15 go nowhere.
      if (args < 2) return false;
      return ports_.out(port, static_cast<uint16_t>(block.args[1]), 2);
    default:
      return false;
  }
}

bool Device::serveVxd(uint32_t code, DriverRequest& block, uint32_t inBytes) {
  int args = argumentsIn(inBytes);
  if (code == kVxdMapPhysical) {
    if (args < 3 || block.args[1] == 0 || block.args[1] > kWindowSize) return false;
    for (uint32_t i = 0; i < machine_->boardCount(); ++i) {
      if (block.args[0] != physicalBaseOf(i)) continue;
      uint8_t* window = machine_->mapWindow(i);
      if (window == nullptr) return false;
      block.reply = reinterpret_cast<uintptr_t>(window);
      return true;
    }
    return false;  // no memory at that physical address
  }
  if (code == kVxdUnmap) {
    if (args < 1) return false;
    return Machine::unmapWindow(block.args[0]);
  }
  return false;
}

}  // namespace tessel::sim
