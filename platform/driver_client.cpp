// The request blocks of the driver protocol: reply slot first, then up to three arguments.
#include "platform/driver_client.h"

#include "board/board_facts.h"

namespace tessel::platform {

using namespace tessel::board;

std::optional<uintptr_t> DriverClient::send(uint32_t code, uint32_t inBytes, uintptr_t a0, uintptr_t a1,
                                            uintptr_t a2) const {
  if (driver_ == nullptr) return std::nullopt;
  DriverRequest block;
  block.args[0] = a0;
  block.args[1] = a1;
  block.args[2] = a2;
  if (!driver_->ioControl(code, block, inBytes)) return std::nullopt;
  return block.reply;
}

std::optional<uintptr_t> DriverClient::mapFrameMemory(uint32_t deviceId, uint32_t boardIndex) const {
  // The first argument is the dword -1.
  return send(kMapFrameMemory, 16, 0xFFFFFFFF, deviceId, boardIndex);
}

bool DriverClient::unmapFrameMemory(uintptr_t window) const {
  return send(kUnmapFrameMemory, 8, window).has_value();
}

std::optional<uintptr_t> DriverClient::readBaseAddress(uint32_t deviceId, uint32_t boardIndex,
                                                       uint32_t reg) const {
  return send(kReadBaseAddress, 16, deviceId, boardIndex, reg);
}

std::optional<uint32_t> DriverClient::readPciConfig(uint32_t deviceId, uint32_t boardIndex,
                                                    uint32_t offset) const {
  auto reply = send(kReadPciConfig, 16, deviceId, boardIndex, offset);
  if (!reply) return std::nullopt;
  return static_cast<uint32_t>(*reply);
}

std::optional<uint32_t> DriverClient::inPort8(uint16_t port) const {
  auto reply = send(kInPort8, 8, port);
  if (!reply) return std::nullopt;
  return static_cast<uint32_t>(*reply & 0xFF);
}

std::optional<uint32_t> DriverClient::inPort16(uint16_t port) const {
  auto reply = send(kInPort16, 8, port);
  if (!reply) return std::nullopt;
  return static_cast<uint32_t>(*reply & 0xFFFF);
}

std::optional<uint32_t> DriverClient::inPort32(uint16_t port) const {
  auto reply = send(kInPort32, 8, port);
  if (!reply) return std::nullopt;
  return static_cast<uint32_t>(*reply);
}

bool DriverClient::outPort8(uint16_t port, uint32_t value) const {
  return send(kOutPort8, 12, port, value).has_value();
}

bool DriverClient::outPort16(uint16_t port, uint32_t value) const {
  return send(kOutPort16, 12, port, value).has_value();
}

std::optional<uintptr_t> DriverClient::vxdMapPhysical(uint32_t physicalBase) const {
  return send(kVxdMapPhysical, 16, physicalBase, kWindowSize, kVxdMapFlags);
}

bool DriverClient::vxdUnmap(uintptr_t linear) const { return send(kVxdUnmap, 8, linear).has_value(); }

}  // namespace tessel::platform
