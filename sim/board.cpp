// Register behaviour of the simulated board: what each register reads back, the field toggle and
// a capture that ends on its own.
#include "sim/board.h"

#include <ctime>

namespace tessel::sim {
namespace {

using namespace tessel::board;

uint32_t clockField() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  return static_cast<uint32_t>(static_cast<uint64_t>(seconds * kFieldsPerSecond));
}

uint8_t registerByte(uint64_t state, int reg) { return static_cast<uint8_t>(state >> (8 * reg)); }
uint32_t captureStart(uint64_t state) { return static_cast<uint32_t>(state >> 32); }

}  // namespace

Board::Board(BoardRecord* record, uint8_t* frameMemory, const BoardConfig& config, ClockMode clock,
             uint32_t* faults)
    : record_(record), frameMemory_(frameMemory), config_(config), clock_(clock), faults_(faults) {}

bool Board::faultOn(Fault fault) const {
  return (sharedField(*faults_).load() & static_cast<uint32_t>(fault)) != 0;
}

uint32_t Board::fieldFromReads(uint64_t reads) const {
  if (clock_ == ClockMode::Fast) return static_cast<uint32_t>(reads / kFastReadsPerField);
  return clockField() + static_cast<uint32_t>(reads / kRealReadsPerField);
}

uint32_t Board::field() const { return fieldFromReads(sharedField(record_->registerReads).load()); }

uint32_t Board::writtenRegisters() const {
  return static_cast<uint32_t>(sharedField(record_->registerState).load());
}

uint16_t Board::lutEntry(uint32_t index) const {
  return sharedField(record_->lut[index % kLutEntries]).load();
}

uint8_t Board::readRegister(int reg, uint64_t state, uint32_t field) const {
  uint8_t written = registerByte(state, reg);
  switch (reg) {
    case 0: {
      bool started = (written & kCaptureStart) != 0;
      bool continuous = (written & kContinuousCapture) != 0;
      bool running = started && (continuous || field - captureStart(state) < kCaptureFields);
      uint8_t value = written & 0x7E;
      if (running || faultOn(Fault::CaptureStuck)) value |= kCaptureStart;
      if ((field & 1) && !faultOn(Fault::FieldStopped)) value |= kFieldToggle;
      return value;
    }
    case 1: {
      // Half memory fits pages 0 and 1 only: the upper page bit does not hold.
      uint8_t pageMask = config_.fullMemory ? kAccessPageMask : 0x01;
      return static_cast<uint8_t>((written & ~kAccessPageMask) | (written & pageMask));
    }
    case 2: {
      if (!config_.averagingUnit || faultOn(Fault::AveragingUnitLost)) return kNoAveragingUnit;
      uint8_t mask = config_.extendedUnit ? kAveragingCodeMask : 0x07;
      return written & mask;
    }
    default:
      if (!config_.writePage || faultOn(Fault::WritePageLost)) return 0;
      return static_cast<uint8_t>((written & kWritePageModeMask) | kWritePagePresent);
  }
}

uint32_t Board::read(uint16_t offset, int width) { return readPorts(offset, width, true); }

uint32_t Board::peek(uint16_t offset, int width) const { return readPorts(offset, width, false); }

uint32_t Board::readPorts(uint16_t offset, int width, bool counts) const {
  uint64_t state = sharedField(record_->registerState).load();
  uint32_t field = 0;
  if (offset == 0 && counts) {
    // Reading register 0 is what a program polls; the fast clock counts these reads.
    field = fieldFromReads(sharedField(record_->registerReads).fetch_add(1) + 1);
  } else if (offset < 4) {
    field = this->field();
  }
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) {
    int port = offset + i;
    uint32_t byte = 0xFF;  // the look-up-table registers are write-only; the rest decodes nothing
    if (port < 4) byte = readRegister(port, state, field);
    value |= byte << (8 * i);
  }
  return value;
}

void Board::write(uint16_t offset, uint32_t value, int width) {
  if (offset < 4) {
    writeRegisters(offset, value, width);
  } else if (offset >= kLutAddressRegister && offset < kLutDataRegister + 2) {
    writeLut(offset, value, width);
  }
}

void Board::writeRegisters(uint16_t offset, uint32_t value, int width) {
  uint64_t keep = 0;
  uint64_t put = 0;
  for (int i = 0; i < width && offset + i < 4; ++i) {
    int shift = 8 * (offset + i);
    keep |= uint64_t{0xFF} << shift;
    put |= uint64_t{(value >> (8 * i)) & 0xFF} << shift;
  }
  bool startsCapture = offset == 0 && (value & kCaptureStart) != 0;
  uint32_t now = startsCapture ? field() : 0;
  auto state = sharedField(record_->registerState);
  uint64_t old = state.load();
  for (;;) {
    uint64_t next = (old & ~keep) | put;
    if (startsCapture) next = (next & 0xFFFFFFFFu) | (uint64_t{now} << 32);
    if (state.compare_exchange_weak(old, next)) break;
  }
}

void Board::writeLut(uint16_t offset, uint32_t value, int width) {
  if (config_.revision < 5) return;  // older boards have no input look-up table
  // Only whole 16-bit writes at the two register ports have a meaning.
  if (width < 2) return;
  if (offset == kLutAddressRegister) {
    sharedField(record_->lutAddress).store(value & 0xFFFF);
  } else if (offset == kLutDataRegister) {
    uint32_t index = sharedField(record_->lutAddress).load() & (kLutEntries - 1);
    sharedField(record_->lut[index]).store(static_cast<uint16_t>(value & 0x3FF));
  }
}

}  // namespace tessel::sim
