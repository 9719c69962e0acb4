// Layout of the simulated board's store: a machine file and one file per board, mapped shared by
// every process that uses the board. Plain integers only; every field that several processes
// change is accessed with atomic operations (sharedField). Programs built from other versions of
// this file may have the store mapped: the layout is pinned below, and any change to it bumps
// kStoreVersion so that such a store is recognised and refused rather than misread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/board_facts.h"

namespace tessel::sim {

inline constexpr uint32_t kMaxBoards = 8;
inline constexpr uint32_t kStoreVersion = 4;
inline constexpr char kMachineMagic[8] = {'T', 'S', 'L', 'S', 'I', 'M', 'M', '1'};
inline constexpr char kBoardMagic[8] = {'T', 'S', 'L', 'S', 'I', 'M', 'B', '1'};

// The start of both files, the same in every version: what tells a store of another version from
// a damaged one.
struct StoreHeader {
  char magic[8];
  uint32_t version;
};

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
  // Failures on purpose (sim/faults.h), all atomic.
  uint32_t faults;        // Fault bits
  uint32_t refusePeriod;  // the driver refuses every Nth request; 0: none
  uint32_t removals;      // times the boards left the bus: a device opened before is dead
  uint64_t requestCount;  // requests the driver received since refusePeriod was set
  BoardConfig boards[kMaxBoards];
};

// What the board's video input carries (tesselsim input).
enum class InputKind : uint32_t { Scene = 0, Flat = 1, Picture = 2 };

struct InputRecord {
  uint32_t kind;        // InputKind
  uint32_t level;       // Flat: the 10-bit level
  uint32_t generation;  // raised at every change, so that processes reload a picture
  uint32_t reserved;
  char name[256];  // Picture: the file it was read from, for status (NUL-terminated)
};

// How a capture combines the frames it takes.
enum class CaptureMode : uint32_t { Plain = 0, Mean = 1, Sum = 2 };

// The capture that the last start write began, fixed when it began. Changed only under the
// capture lock; the busy bit reads busyFields without it.
struct CaptureRecord {
  uint32_t startField;  // field at which it started (as in registerState)
  uint32_t registers;   // registers 0-3 as they were then
  uint32_t mode;        // CaptureMode
  uint32_t frames;      // frames combined into one result
  uint32_t firstField;  // first field of a single integrated result (the integration window)
  uint32_t busyFields;  // fields a single capture runs
  uint32_t results;     // results due so far (the index of the latest written, plus one)
  uint32_t written;     // results really written: fewer than due when the writer fell behind
  // Integration history of register 2: when code 7 was last written, and how many frames the
  // window held when it was replaced.
  uint32_t integrationField;
  uint32_t integratedFrames;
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
  uint64_t registerReads;  // reads of register 0; fields of the fast clock advance with them
  uint32_t lutAddress;     // last write to the look-up-table address register
  uint32_t reserved;
  uint16_t lut[board::kLutEntries];
  uint8_t pciConfig[256];  // written once when the store is made
  InputRecord input;
  CaptureRecord capture;
};

inline constexpr size_t kFrameMemoryOffset = 16384;
inline constexpr size_t kBoardFileSize = kFrameMemoryOffset + board::kWindowSize;
static_assert(sizeof(BoardRecord) <= kFrameMemoryOffset);

// The pinned layout. A failing assertion here means the records changed: bump kStoreVersion and
// update the figures.
static_assert(sizeof(StoreHeader) == 12);
static_assert(offsetof(MachineRecord, magic) == 0 && offsetof(MachineRecord, version) == 8);
static_assert(offsetof(MachineRecord, size) == 12 && offsetof(MachineRecord, boardCount) == 16);
static_assert(offsetof(MachineRecord, plugged) == 20 && offsetof(MachineRecord, clockMode) == 24);
static_assert(offsetof(MachineRecord, faults) == 28 && offsetof(MachineRecord, refusePeriod) == 32);
static_assert(offsetof(MachineRecord, removals) == 36 && offsetof(MachineRecord, requestCount) == 40);
static_assert(offsetof(MachineRecord, boards) == 48 && sizeof(BoardConfig) == 20);
static_assert(sizeof(MachineRecord) == 208);
static_assert(offsetof(BoardRecord, magic) == 0 && offsetof(BoardRecord, version) == 8);
static_assert(offsetof(BoardRecord, index) == 12 && offsetof(BoardRecord, registerState) == 16);
static_assert(offsetof(BoardRecord, registerReads) == 24 && offsetof(BoardRecord, lutAddress) == 32);
static_assert(offsetof(BoardRecord, lut) == 40 && offsetof(BoardRecord, pciConfig) == 2088);
static_assert(offsetof(BoardRecord, input) == 2344 && sizeof(InputRecord) == 272);
static_assert(offsetof(BoardRecord, capture) == 2616 && sizeof(CaptureRecord) == 40);
static_assert(sizeof(BoardRecord) == 2656);
static_assert(kFrameMemoryOffset == 16384 && kBoardFileSize == 16384 + 0x200000);

// Atomic access to a field of the store. Only an atomic that is always lock-free works between
// processes: any other would take a lock private to each process.
template <typename T>
std::atomic_ref<T> sharedField(T& field) {
  static_assert(std::atomic_ref<T>::is_always_lock_free,
                "a field shared between processes needs a lock-free atomic");
  return std::atomic_ref<T>(field);
}
// The fields so accessed, each at an offset its atomic accepts.
static_assert(std::atomic_ref<uint16_t>::is_always_lock_free &&
              std::atomic_ref<uint32_t>::is_always_lock_free &&
              std::atomic_ref<uint64_t>::is_always_lock_free);
static_assert(offsetof(MachineRecord, plugged) % std::atomic_ref<uint32_t>::required_alignment == 0);
static_assert(offsetof(MachineRecord, faults) % std::atomic_ref<uint32_t>::required_alignment == 0);
static_assert(offsetof(MachineRecord, refusePeriod) % std::atomic_ref<uint32_t>::required_alignment == 0);
static_assert(offsetof(MachineRecord, removals) % std::atomic_ref<uint32_t>::required_alignment == 0);
static_assert(offsetof(MachineRecord, requestCount) % std::atomic_ref<uint64_t>::required_alignment == 0);
static_assert(offsetof(BoardRecord, registerState) % std::atomic_ref<uint64_t>::required_alignment == 0);
static_assert(offsetof(BoardRecord, registerReads) % std::atomic_ref<uint64_t>::required_alignment == 0);
static_assert(offsetof(BoardRecord, lutAddress) % std::atomic_ref<uint32_t>::required_alignment == 0);
static_assert(offsetof(BoardRecord, lut) % std::atomic_ref<uint16_t>::required_alignment == 0);
static_assert(offsetof(BoardRecord, capture) % std::atomic_ref<uint32_t>::required_alignment == 0);

// Where each board answers.
inline constexpr uint16_t ioBaseOf(uint32_t index) { return static_cast<uint16_t>(0xD000 + index * 0x100); }
inline constexpr uint32_t physicalBaseOf(uint32_t index) { return 0xE0000000u + index * 0x01000000u; }
inline constexpr uint32_t pciBusOf(uint32_t) { return 2; }
inline constexpr uint32_t pciDeviceOf(uint32_t index) { return 4 + index; }

}  // namespace tessel::sim
