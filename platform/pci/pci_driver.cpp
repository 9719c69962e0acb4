// Serving driver requests from the boards' sysfs files.
#include "platform/pci/pci_driver.h"

#include <algorithm>

#include "board/board_facts.h"
#include "platform/ascii.h"

namespace tessel::platform::pci {

using namespace tessel::board;

namespace {

constexpr uintptr_t kAllOnes = ~uintptr_t{0};

// Arguments a request carries, by its input length (8 bytes: one, 12: two, 16: three).
int argumentsIn(uint32_t inBytes) { return inBytes >= 16 ? 3 : inBytes >= 12 ? 2 : inBytes >= 8 ? 1 : 0; }

}  // namespace

bool isDriverName(std::string_view name) {
  return sameIgnoringAsciiCase(name, kVxdDeviceName) || sameIgnoringAsciiCase(name, kNtDeviceName);
}

PciDriver::PciDriver(std::vector<std::shared_ptr<const PciBoard>> boards, std::vector<PciDevice> devices,
                     bool vxd)
    : boards_(boards), ports_(std::move(boards), std::move(devices)), vxd_(vxd) {}

std::unique_ptr<PciDriver> PciDriver::open(std::string_view name,
                                           std::vector<std::shared_ptr<const PciBoard>> boards,
                                           std::vector<PciDevice> devices, std::string* error) {
  if (!isDriverName(name)) {
    if (error != nullptr) *error = "no such device";
    return nullptr;
  }
  const bool vxd = sameIgnoringAsciiCase(name, kVxdDeviceName);
  return std::unique_ptr<PciDriver>(new PciDriver(std::move(boards), std::move(devices), vxd));
}

const PciBoard* PciDriver::boardOf(uintptr_t deviceId, uintptr_t index) const {
  if ((deviceId & 0xFFFFFFFF) != kDeviceId) return nullptr;
  auto i = static_cast<int32_t>(index);
  if (i < 0 || static_cast<size_t>(i) >= boards_.size()) return nullptr;
  return boards_[static_cast<size_t>(i)].get();
}

uintptr_t PciDriver::map(const PciBoard& board) {
  uint8_t* window = board.mapFrame();
  if (window == nullptr) return kAllOnes;
  windows_.push_back(window);
  return reinterpret_cast<uintptr_t>(window);
}

bool PciDriver::unmap(uintptr_t window) {
  auto found = std::find(windows_.begin(), windows_.end(), reinterpret_cast<uint8_t*>(window));
  if (found == windows_.end()) return false;
  PciBoard::unmapFrame(*found);
  windows_.erase(found);
  return true;
}

bool PciDriver::ioControl(uint32_t code, DriverRequest& block, uint32_t inBytes) {
  const int args = argumentsIn(inBytes);
  return vxd_ ? serveVxd(code, block, args) : serveNt(code, block, args);
}

bool PciDriver::serveNt(uint32_t code, DriverRequest& block, int args) {
  auto port = static_cast<uint16_t>(block.args[0]);
  switch (code) {
    case kMapFrameMemory: {
      if (args < 3) return false;
      const PciBoard* board = boardOf(block.args[1], block.args[2]);
      block.reply = board == nullptr ? kAllOnes : map(*board);
      return true;
    }
    case kUnmapFrameMemory:
      // Like the simulated board's driver, the request succeeds whatever the address.
      if (args < 1) return false;
      unmap(block.args[0]);
      return true;
    case kReadBaseAddress: {
      if (args < 3) return false;
      const PciBoard* board = boardOf(block.args[0], block.args[1]);
      if (board == nullptr || block.args[2] > 1) {
        block.reply = kAllOnes;
      } else {
        block.reply = block.args[2] == 1 ? board->ioBase() : static_cast<uintptr_t>(board->physicalBase());
      }
      return true;
    }
    case kReadPciConfig: {
      if (args < 3) return false;
      const PciBoard* board = boardOf(block.args[0], block.args[1]);
      block.reply = board == nullptr ? kAllOnes : board->readConfig(static_cast<uint32_t>(block.args[2]));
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
      if (args < 2) return false;
      ports_.out8(port, static_cast<uint8_t>(block.args[1]));
      return true;
    case kOutPort16:
      // A word port write: value bits above 15 go nowhere.
      if (args < 2) return false;
      ports_.out16(port, static_cast<uint16_t>(block.args[1]));
      return true;
    default:
      return false;
  }
}

bool PciDriver::serveVxd(uint32_t code, DriverRequest& block, int args) {
  if (code == kVxdMapPhysical) {
    if (args < 3 || block.args[1] == 0 || block.args[1] > kWindowSize) return false;
    for (const auto& board : boards_) {
      if (block.args[0] != board->frameAddress()) continue;
      const uintptr_t window = map(*board);
      if (window == kAllOnes) return false;
      block.reply = window;
      return true;
    }
    return false;  // no memory of a board at that physical address
  }
  if (code == kVxdUnmap) {
    if (args < 1) return false;
    return unmap(block.args[0]);
  }
  return false;
}

}  // namespace tessel::platform::pci
