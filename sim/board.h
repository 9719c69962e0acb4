// The board model: registers, look-up table, video fields and capture, over the shared record.
#pragma once

#include <cstdint>

#include "sim/faults.h"
#include "sim/store_layout.h"

namespace tessel::sim {

class Board {
 public:
  // `faults` is the machine's fault word in the store (sim/faults.h); the board answers as it says.
  Board(BoardRecord* record, uint8_t* frameMemory, const BoardConfig& config, ClockMode clock,
        uint32_t* faults);

  // Accesses at an offset from the board's I/O base (0 .. kPortRange - 1). Multi-byte accesses
  // cover consecutive ports, low byte first, and are atomic with respect to other processes.
  uint32_t read(uint16_t offset, int width);
  void write(uint16_t offset, uint32_t value, int width);
  // What read answers, without counting as a read of register 0: for looking at the board
  // without moving its fast clock.
  uint32_t peek(uint16_t offset, int width) const;

  // Current video field number; the field toggle is its lowest bit.
  uint32_t field() const;
  uint8_t* frameMemory() const { return frameMemory_; }
  const BoardConfig& config() const { return config_; }
  const uint8_t* pciConfig() const { return record_->pciConfig; }
  uint16_t lutEntry(uint32_t index) const;
  // Registers 0-3 as last written, byte n = register n.
  uint32_t writtenRegisters() const;

 private:
  bool faultOn(Fault fault) const;
  uint32_t fieldFromReads(uint64_t reads) const;
  uint32_t readPorts(uint16_t offset, int width, bool counts) const;
  uint8_t readRegister(int reg, uint64_t state, uint32_t field) const;
  void writeRegisters(uint16_t offset, uint32_t value, int width);
  void writeLut(uint16_t offset, uint32_t value, int width);

  BoardRecord* record_;
  uint8_t* frameMemory_;
  BoardConfig config_;
  ClockMode clock_;
  uint32_t* faults_;
};

// Register-0 reads per field with the fast clock: a field always arrives within a few reads.
inline constexpr uint32_t kFastReadsPerField = 8;
// With the real clock, fields also advance every this many register-0 reads, so that a poll of
// 0x100000 reads always sees field changes, however fast the reads are.
inline constexpr uint32_t kRealReadsPerField = 0x10000;
// A one-shot capture runs for one frame: two fields.
inline constexpr uint32_t kCaptureFields = 2;

}  // namespace tessel::sim
