// The board model: registers, look-up table, video fields and capture, over the shared record.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sim/capture.h"
#include "sim/faults.h"
#include "sim/store_layout.h"
#include "sim/video_input.h"

namespace tessel::sim {

// Where a board finds what it shares with other processes besides its record: the store's
// directory (for a picture input and the capture engine) and the store's capture lock.
struct BoardPlace {
  std::string directory;
  int captureLockFd = -1;  // flock'ed while a process writes a capture result
};

class Board {
 public:
  // `faults` is the machine's fault word in the store (sim/faults.h); the board answers as it says.
  Board(BoardRecord* record, uint8_t* frameMemory, const BoardConfig& config, ClockMode clock,
        BoardPlace place, uint32_t* faults);

  // Accesses at an offset from the board's I/O base (0 .. kPortRange - 1). Multi-byte accesses
  // cover consecutive ports, low byte first, and are atomic with respect to other processes. With
  // the real clock each lasts as long as an access on the board's bus (kPortAccessNanoseconds).
  uint32_t read(uint16_t offset, int width);
  // False when the board refused the write and nothing of it took effect: with the real clock, a
  // write that starts a capture for which no capture engine can be started (the reason is then
  // on standard error, and no capture runs).
  bool write(uint16_t offset, uint32_t value, int width);
  // What read answers, without counting as a read of register 0: for looking at the board
  // without moving its fast clock.
  uint32_t peek(uint16_t offset, int width) const;

  // Current video field number; the field toggle is its lowest bit.
  uint32_t field() const;
  uint8_t* frameMemory() const { return frameMemory_; }
  // The board's record in the store, as every process sees it.
  const BoardRecord& record() const { return *record_; }
  const BoardConfig& config() const { return config_; }
  const uint8_t* pciConfig() const { return record_->pciConfig; }
  uint16_t lutEntry(uint32_t index) const;
  // Registers 0-3 as last written, byte n = register n.
  uint32_t writtenRegisters() const;

  // Capture runs on the board whoever looks: every access first writes the results that are
  // due by now, and the capture engine does so when nobody looks. Writes what is due.
  void advanceCapture();
  // The field at which the running capture's next result is due; none when no capture runs.
  std::optional<uint32_t> nextResultField() const;
  // Combines the frames of the next result ahead of its field, so that the result goes into frame
  // memory when it falls due and a capture lasts no longer than its frames (the capture engine
  // calls it; the result is taken again if the table, the input or the capture change meanwhile).
  void prepareNextResult();
  // The capture as it was fixed when it started, for status.
  CaptureRecord capture() const;
  // The video input, as `tesselsim input` chose it.
  InputRecord input() const;
  // Changes the video input (its kind, level and name); the generation is raised here.
  void setInput(const InputRecord& input);

 private:
  bool faultOn(Fault fault) const;
  bool averagingFitted() const;
  bool writePageFitted() const;
  uint32_t fieldFromReads(uint64_t reads) const;
  uint32_t portValue(uint16_t offset, int width, uint32_t field) const;
  uint8_t readRegister(int reg, uint64_t state, uint32_t field) const;
  bool writeRegisters(uint16_t offset, uint32_t value, int width);
  // With the real clock, after a read found a result overdue: the engine is gone or was never
  // started, and is started again (looked for at most once every kEngineGraceFields fields).
  void reviveEngine(uint32_t now);
  void writeLut(uint16_t offset, uint32_t value, int width);
  // Under the capture lock: writes the results due at field `now`.
  void advanceLocked(uint32_t now);
  // Under the capture lock: fixes what the capture that `registers` start will do.
  void beginCapture(uint32_t registers, uint32_t now);
  // `latched`: the write put register 2 with its write bit, which latches the code anew.
  void noteIntegration(uint8_t before, uint8_t after, bool latched, uint32_t now);
  // The frames that result `index` of the running capture takes (a one-shot capture has result 0
  // only), and the memory format the capture writes in.
  CaptureFrames framesOfResult(uint64_t state, uint32_t index) const;
  uint8_t resultFormat() const;
  // Under the capture lock: the unit combines the frames, unless it holds them combined already.
  void combine(const CaptureFrames& frames, uint8_t memoryFormat);
  void writeResult(const CaptureFrames& frames, uint8_t memoryFormat);
  const VideoSource& source();

  class CaptureLock;
  class BusCycle;

  BoardRecord* record_;
  uint8_t* frameMemory_;
  BoardConfig config_;
  ClockMode clock_;
  uint32_t* faults_;
  BoardPlace place_;
  mutable std::recursive_mutex
      captureMutex_;  // the flock is per open file; threads of one process queue here
  CaptureUnit unit_;
  // What the unit's levels were combined from.
  struct Combined {
    CaptureMode mode;
    uint32_t frames;
    uint32_t firstField;
    uint8_t memoryFormat;
    uint32_t inputGeneration;
    std::array<uint16_t, board::kLutEntries> lut;
    bool operator==(const Combined&) const = default;
  };
  std::optional<Combined> combined_;
  std::unique_ptr<VideoSource> source_;
  uint32_t sourceGeneration_ = 0;
  std::atomic<uint32_t> engineLookedFor_{0};  // the field at which reviveEngine last looked
};

// Register-0 reads per field with the fast clock: a field always arrives within a few reads.
inline constexpr uint32_t kFastReadsPerField = 8;
// With the real clock, fields come at the video rate whatever programs do, and every port access
// of a board lasts at least this long, as on the board's bus: a poll of the kit's bound of
// 0x100000 register-0 reads then spans about a second, some 60 fields.
inline constexpr uint64_t kPortAccessNanoseconds = 1000;
// With the real clock, fields by which the capture engine may be late before a program that
// reads the board writes a due result itself.
inline constexpr int32_t kEngineGraceFields = 6;

}  // namespace tessel::sim
