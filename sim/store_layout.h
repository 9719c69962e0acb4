// Layout of the simulated board's store: a machine file and one file per board, mapped shared by
// every process that uses the board. Plain integers only; every field that several processes
// change is accessed with atomic operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/board_facts.h"

namespace tessel::sim {

inline constexpr uint32_t kMaxBoards = 8;
inline constexpr uint32_t kStoreVersion = 1;
inline constexpr char kMachineMagic[8] = {'T', 'S', 'L', 'S', 'I', 'M', 'M', '1'};
inline constexpr char kBoardMagic[8] = {'T', 'S', 'L', 'S', 'I', 'M', 'B', '1'};

// What is fitted to one board.
struct BoardConfig {
  uint32_t revision = 5;
  uint32_t averagingUnit = 1;  // averaging unit fitted
  uint32_t extendedUnit = 1;   // the unit offers counts up to 256
  uint32_t writePage = 1;      // write-page function present
  uint32_t fullMemory = 1;     // all four access pages fitted
};

enum class ClockMode : uint32_t { Real = 0, Fast = 1 };

struct MachineRecord {
  char magic[8];
  uint32_t version;
  uint32_t size;
  uint32_t boardCount;
  uint32_t plugged;    // 1: driver present; atomic
  uint32_t clockMode;  // ClockMode
  uint32_t reserved;
  BoardConfig boards[kMaxBoards];
};

// One board's shared state. Frame memory follows at kFrameMemoryOffset.
struct BoardRecord {
  char magic[8];
  uint32_t version;
  uint32_t index;
  // Registers 0-3 as last written (byte n = register n) in the low half, and the field number at
  // which the last capture started in the high half: one word, so a register write and the
  // capture it starts are never seen apart.
  uint64_t registerState;
  uint64_t registerReads;  // reads of register 0; fields also advance with them
  uint32_t lutAddress;     // last write to the look-up-table address register
  uint32_t reserved;
  uint16_t lut[board::kLutEntries];
  uint8_t pciConfig[256];  // written once when the store is made
};

inline constexpr size_t kFrameMemoryOffset = 16384;
inline constexpr size_t kBoardFileSize = kFrameMemoryOffset + board::kWindowSize;
static_assert(sizeof(BoardRecord) <= kFrameMemoryOffset);

// Where each board answers.
inline constexpr uint16_t ioBaseOf(uint32_t index) { return static_cast<uint16_t>(0xD000 + index * 0x100); }
inline constexpr uint32_t physicalBaseOf(uint32_t index) { return 0xE0000000u + index * 0x01000000u; }
inline constexpr uint32_t pciBusOf(uint32_t) { return 2; }
inline constexpr uint32_t pciDeviceOf(uint32_t index) { return 4 + index; }

}  // namespace tessel::sim
