// Register behaviour of the simulated board: what each register reads back, the field toggle,
// and captures that run at video timing and end on their own.
#include "sim/board.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <string>
#include <tuple>
#include <utility>

#include "sim/capture_engine.h"

namespace tessel::sim {
namespace {

using namespace tessel::board;

uint64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint32_t clockField() {
  double seconds = static_cast<double>(monotonicNanoseconds()) * 1e-9;
  return static_cast<uint32_t>(static_cast<uint64_t>(seconds * kFieldsPerSecond));
}

// The simulated board's own words on the standard error of the program that uses it, for what a
// refused request cannot say by itself.
void sayOnStandardError(const std::string& text) {
  std::string line = "tesselsim: " + text + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

uint8_t registerByte(uint64_t state, int reg) { return static_cast<uint8_t>(state >> (8 * reg)); }
uint32_t captureStart(uint64_t state) { return static_cast<uint32_t>(state >> 32); }
bool captureStarted(uint64_t state) { return (registerByte(state, 0) & kCaptureStart) != 0; }
bool continuous(uint64_t state) { return (registerByte(state, 0) & kContinuousCapture) != 0; }
bool integrating(uint8_t code) { return (code & 0x07) == 0x07; }
// Register 2 bit 4: the capture writes what the unit integrated before it.
constexpr uint8_t kIntegratedResult = 0x10;

}  // namespace

// One access of the board's bus: with the real clock it lasts kPortAccessNanoseconds from its
// beginning, so that however fast a program polls, fields come at the video rate and the kit's
// poll bound spans many of them. The wait is a spin, as a port instruction holds the processor.
class Board::BusCycle {
 public:
  explicit BusCycle(ClockMode clock)
      : timed_(clock == ClockMode::Real), begin_(timed_ ? monotonicNanoseconds() : 0) {}
  ~BusCycle() {
    if (!timed_) return;
    while (monotonicNanoseconds() - begin_ < kPortAccessNanoseconds) {
    }
  }
  BusCycle(const BusCycle&) = delete;
  BusCycle& operator=(const BusCycle&) = delete;

 private:
  bool timed_;
  uint64_t begin_;
};

// The store's capture lock and this board's mutex, held together.
class Board::CaptureLock {
 public:
  explicit CaptureLock(const Board& board) : guard_(board.captureMutex_), fd_(board.place_.captureLockFd) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~CaptureLock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }
  CaptureLock(const CaptureLock&) = delete;
  CaptureLock& operator=(const CaptureLock&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> guard_;
  int fd_;
};

Board::Board(BoardRecord* record, uint8_t* frameMemory, const BoardConfig& config, ClockMode clock,
             BoardPlace place, uint32_t* faults)
    : record_(record),
      frameMemory_(frameMemory),
      config_(config),
      clock_(clock),
      faults_(faults),
      place_(std::move(place)) {}

bool Board::faultOn(Fault fault) const {
  return (sharedField(*faults_).load() & static_cast<uint32_t>(fault)) != 0;
}

// A unit that a fault took away neither answers its probes nor works in a capture.
bool Board::averagingFitted() const { return config_.averagingUnit && !faultOn(Fault::AveragingUnitLost); }
bool Board::writePageFitted() const { return config_.writePage && !faultOn(Fault::WritePageLost); }

uint32_t Board::fieldFromReads(uint64_t reads) const {
  if (clock_ == ClockMode::Fast) return static_cast<uint32_t>(reads / kFastReadsPerField);
  return clockField();
}

uint32_t Board::field() const { return fieldFromReads(sharedField(record_->registerReads).load()); }

uint32_t Board::writtenRegisters() const {
  return static_cast<uint32_t>(sharedField(record_->registerState).load());
}

uint16_t Board::lutEntry(uint32_t index) const {
  return sharedField(record_->lut[index % kLutEntries]).load();
}

CaptureRecord Board::capture() const {
  CaptureRecord copy{};
  auto& c = record_->capture;
  copy.startField = sharedField(c.startField).load();
  copy.registers = sharedField(c.registers).load();
  copy.mode = sharedField(c.mode).load();
  copy.frames = sharedField(c.frames).load();
  copy.firstField = sharedField(c.firstField).load();
  copy.busyFields = sharedField(c.busyFields).load();
  copy.results = sharedField(c.results).load();
  copy.written = sharedField(c.written).load();
  copy.integrationField = sharedField(c.integrationField).load();
  copy.integratedFrames = sharedField(c.integratedFrames).load();
  return copy;
}

InputRecord Board::input() const {
  InputRecord copy{};
  CaptureLock lock(*this);  // tesselsim input changes it under the lock
  copy = record_->input;
  copy.name[sizeof copy.name - 1] = '\0';
  return copy;
}

void Board::setInput(const InputRecord& input) {
  CaptureLock lock(*this);
  advanceLocked(field());  // a result due already was taken from the old input
  uint32_t generation = record_->input.generation + 1;
  record_->input = input;
  record_->input.name[sizeof input.name - 1] = '\0';
  record_->input.generation = generation;
}

uint8_t Board::readRegister(int reg, uint64_t state, uint32_t field) const {
  uint8_t written = registerByte(state, reg);
  switch (reg) {
    case 0: {
      // A one-shot capture runs its fields, and until its result is in frame memory.
      const CaptureRecord& c = record_->capture;
      uint32_t start = captureStart(state);
      bool resultWritten = sharedField(c.startField).load() == start && sharedField(c.results).load() > 0;
      bool running =
          captureStarted(state) &&
          (continuous(state) || field - start < sharedField(c.busyFields).load() || !resultWritten);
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

uint32_t Board::read(uint16_t offset, int width) {
  BusCycle cycle(clock_);
  uint32_t field = 0;
  if (offset == 0 && clock_ == ClockMode::Fast) {
    // Reading register 0 is what a program polls; the fast clock counts these reads.
    field = fieldFromReads(sharedField(record_->registerReads).fetch_add(1) + 1);
  } else if (offset < 4) {
    field = this->field();
  }
  if (offset < 4) {
    // With the fast clock no time passes between accesses, so the access that reaches a result's
    // field writes it. With the real clock the engine writes it; a program writes it only when
    // the engine is late by some fields (stopped, or never started), so a capture always ends.
    int32_t grace = clock_ == ClockMode::Fast ? 0 : kEngineGraceFields;
    if (auto due = nextResultField(); due && static_cast<int32_t>(field - *due) >= grace) {
      {
        CaptureLock lock(*this);
        advanceLocked(field);
      }
      if (clock_ == ClockMode::Real) reviveEngine(field);
    }
  }
  return portValue(offset, width, field);
}

uint32_t Board::peek(uint16_t offset, int width) const { return portValue(offset, width, field()); }

uint32_t Board::portValue(uint16_t offset, int width, uint32_t field) const {
  uint64_t state = sharedField(record_->registerState).load();
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) {
    int port = offset + i;
    uint32_t byte = 0xFF;  // the look-up-table registers are write-only; the rest decodes nothing
    if (port < 4) byte = readRegister(port, state, field);
    value |= byte << (8 * i);
  }
  return value;
}

void Board::reviveEngine(uint32_t now) {
  uint32_t last = engineLookedFor_.load();
  if (last != 0 && static_cast<int32_t>(now - last) < kEngineGraceFields) return;
  if (!engineLookedFor_.compare_exchange_strong(last, now)) return;  // another thread looks
  // Where none can be started, the programs that read the board write the results themselves,
  // as until now: a read cannot say why.
  std::string unused;
  startCaptureEngine(place_.directory, unused);
}

bool Board::write(uint16_t offset, uint32_t value, int width) {
  BusCycle cycle(clock_);
  if (offset < 4) {
    return writeRegisters(offset, value, width);
  } else if (offset >= kLutAddressRegister && offset < kLutDataRegister + 2) {
    // A result due before the table changes was taken through the old table. Without a running
    // capture the table loads without taking any lock.
    if (nextResultField()) {
      CaptureLock lock(*this);
      advanceLocked(field());
    }
    writeLut(offset, value, width);
  }
  return true;
}

bool Board::writeRegisters(uint16_t offset, uint32_t value, int width) {
  uint64_t keep = 0;
  uint64_t put = 0;
  for (int i = 0; i < width && offset + i < 4; ++i) {
    int shift = 8 * (offset + i);
    keep |= uint64_t{0xFF} << shift;
    put |= uint64_t{(value >> (8 * i)) & 0xFF} << shift;
  }
  bool startsCapture = offset == 0 && (value & kCaptureStart) != 0;
  auto state = sharedField(record_->registerState);
  auto store = [&](uint32_t now) {
    uint64_t old = state.load();
    uint64_t next = 0;
    do {
      next = (old & ~keep) | put;
      if (startsCapture) next = (next & 0xFFFFFFFFu) | (uint64_t{now} << 32);
    } while (!state.compare_exchange_weak(old, next));
    return std::pair{old, next};
  };
  // Without a capture to start, to bring up to date or to integrate for, a write is one atomic
  // update: loading the look-up table or switching pages costs no lock.
  uint8_t reg2Now = registerByte(state.load(), 2);
  uint8_t reg2Next = (keep >> 16 & 0xFF) != 0 ? static_cast<uint8_t>(put >> 16) : reg2Now;
  bool integration = averagingFitted() && (integrating(reg2Now) || integrating(reg2Next));
  if (!startsCapture && !integration && !nextResultField()) {
    store(0);
    return true;
  }
  uint64_t before = 0, written = 0;
  {
    CaptureLock lock(*this);
    uint32_t now = field();
    // What the running capture owes is written before the write changes page, format or table.
    advanceLocked(now);
    if (startsCapture) beginCapture(static_cast<uint32_t>((state.load() & ~keep) | put), now);
    std::tie(before, written) = store(now);
    const bool latched = (keep >> 16 & 0xFF) != 0 && (registerByte(written, 2) & kAveragingWrite) != 0;
    if (averagingFitted()) noteIntegration(registerByte(before, 2), registerByte(written, 2), latched, now);
  }
  if (!startsCapture || clock_ != ClockMode::Real) return true;
  // The engine is started once the capture is there to be found: one started before would find
  // nothing to do and end.
  std::string why;
  if (startCaptureEngine(place_.directory, why)) return true;
  // Without an engine the capture would stop whenever no program reads the board: the write is
  // refused, and no capture runs. A write of another program since then is left as it is.
  {
    CaptureLock lock(*this);
    uint64_t expected = written;
    state.compare_exchange_strong(expected, before & ~uint64_t{kCaptureStart});
  }
  sayOnStandardError("the capture does not start: " + why);
  return false;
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

void Board::noteIntegration(uint8_t before, uint8_t after, bool latched, uint32_t now) {
  auto& c = record_->capture;
  // The integrate code latched (written with the write bit) starts the window, also over a code
  // that already integrates: a program that leaves the board integrating between captures starts
  // each one's window afresh, so it sums its count of frames and not the time since the last.
  if (integrating(after) && (!integrating(before) || latched)) {
    sharedField(c.integrationField).store(now);
  } else if (integrating(before) && !integrating(after)) {
    sharedField(c.integratedFrames).store((now - sharedField(c.integrationField).load()) / 2);
  }
}

void Board::beginCapture(uint32_t registers, uint32_t now) {
  auto& c = record_->capture;
  uint8_t code = registerByte(registers, 2) & (config_.extendedUnit ? kAveragingCodeMask : 0x07);
  CaptureMode mode = CaptureMode::Plain;
  uint32_t frames = 1, firstField = now, busyFields = 2;
  if (averagingFitted() && integrating(code)) {
    // Integrating while the code is held: the frames since it was written, then one frame to
    // bring the sum out.
    mode = CaptureMode::Sum;
    frames = std::max<uint32_t>((now - sharedField(c.integrationField).load()) / 2, 1);
    firstField = sharedField(c.integrationField).load();
  } else if (averagingFitted() && (registerByte(registers, 2) & kIntegratedResult) != 0 &&
             averagedFrames(code) == 1) {
    // The window closed before the start: its sum is what the capture writes.
    mode = CaptureMode::Sum;
    frames = std::max<uint32_t>(sharedField(c.integratedFrames).load(), 1);
    firstField = sharedField(c.integrationField).load();
  } else if (averagingFitted() && averagedFrames(code) > 1) {
    mode = CaptureMode::Mean;
    frames = averagedFrames(code);
    busyFields = 2 * frames;  // averaging N frames takes N frames
  }
  sharedField(c.startField).store(now);
  sharedField(c.registers).store(registers);
  sharedField(c.mode).store(static_cast<uint32_t>(mode));
  sharedField(c.frames).store(frames);
  sharedField(c.firstField).store(firstField);
  sharedField(c.busyFields).store(busyFields);
  sharedField(c.results).store(0);
  sharedField(c.written).store(0);
}

std::optional<uint32_t> Board::nextResultField() const {
  uint64_t state = sharedField(record_->registerState).load();
  if (!captureStarted(state)) return std::nullopt;
  const auto& c = record_->capture;
  uint32_t start = captureStart(state);
  if (sharedField(c.startField).load() != start) return std::nullopt;  // a start is being written
  uint32_t results = sharedField(c.results).load();
  if (!continuous(state)) {
    if (results > 0) return std::nullopt;
    return start + sharedField(c.busyFields).load();
  }
  // A continuous capture writes a result after every period of its frames.
  return start + 2 * sharedField(c.frames).load() * (results + 1);
}

void Board::advanceCapture() {
  uint32_t now = field();
  if (auto due = nextResultField(); !due || static_cast<int32_t>(now - *due) < 0) return;
  CaptureLock lock(*this);
  advanceLocked(now);
}

CaptureFrames Board::framesOfResult(uint64_t state, uint32_t index) const {
  const auto& c = record_->capture;
  CaptureFrames frames;
  frames.mode = static_cast<CaptureMode>(sharedField(c.mode).load());
  frames.frames = sharedField(c.frames).load();
  uint32_t start = captureStart(state);
  if (!continuous(state)) {
    frames.firstField = frames.mode == CaptureMode::Sum ? sharedField(c.firstField).load() : start;
  } else {
    frames.firstField = start + index * 2 * frames.frames;  // a result after every period of frames
  }
  return frames;
}

uint8_t Board::resultFormat() const {
  return registerByte(sharedField(record_->capture.registers).load(), 0) & kMemoryFormatMask;
}

void Board::advanceLocked(uint32_t now) {
  auto due = nextResultField();
  if (!due || static_cast<int32_t>(now - *due) < 0) return;
  uint64_t state = sharedField(record_->registerState).load();
  auto& c = record_->capture;
  if (!continuous(state)) {
    writeResult(framesOfResult(state, 0), resultFormat());
    sharedField(c.results).store(1);
    sharedField(c.written).fetch_add(1);
    return;
  }
  // Only the latest result that is due matters: the earlier ones would be overwritten at once.
  uint32_t period = 2 * sharedField(c.frames).load();
  uint32_t last = (now - captureStart(state)) / period - 1;
  writeResult(framesOfResult(state, last), resultFormat());
  sharedField(c.results).store(last + 1);
  sharedField(c.written).fetch_add(1);
}

void Board::prepareNextResult() {
  if (!nextResultField()) return;
  CaptureLock lock(*this);
  if (!nextResultField() || faultOn(Fault::CaptureStuck) || faultOn(Fault::BoardRemoved)) return;
  uint64_t state = sharedField(record_->registerState).load();
  uint32_t next = continuous(state) ? sharedField(record_->capture.results).load() : 0;
  combine(framesOfResult(state, next), resultFormat());
}

void Board::combine(const CaptureFrames& frames, uint8_t memoryFormat) {
  const VideoSource& input = source();
  Combined now;
  now.mode = frames.mode;
  now.frames = frames.frames;
  now.firstField = frames.firstField;
  now.memoryFormat = memoryFormat & kMemoryFormatMask;
  now.inputGeneration = sourceGeneration_;
  for (uint32_t i = 0; i < kLutEntries; ++i) now.lut[i] = lutEntry(i);
  // The frames, the table and the input make the result: the same again is the result the unit
  // holds already.
  if (combined_ && *combined_ == now) return;
  combined_.reset();
  unit_.combine(input, now.lut.data(), frames, memoryFormat);
  combined_ = now;
}

void Board::writeResult(const CaptureFrames& frames, uint8_t memoryFormat) {
  if (faultOn(Fault::CaptureStuck)) return;  // a capture that never ends leaves no result
  if (faultOn(Fault::BoardRemoved)) return;  // a board off the bus captures nothing
  combine(frames, memoryFormat);
  uint64_t state = sharedField(record_->registerState).load();
  uint8_t reg1 = readRegister(1, state, 0);
  CaptureTarget target;
  target.memoryFormat = memoryFormat;
  target.tenBit = (reg1 & kTenBitPrecision) != 0;
  target.page = reg1 & kAccessPageMask;
  uint8_t writePage = registerByte(state, 3) & kWritePageModeMask;
  if (writePageFitted() && writePage >= 2) target.page = writePage & 1;
  target.fittedBytes = config_.fullMemory ? kWindowSize : kWindowSize / 2;
  unit_.place(frameMemory_, target);
}

const VideoSource& Board::source() {
  // Called under the capture lock, which tesselsim input also holds while it changes the input.
  const InputRecord& input = record_->input;
  if (source_ && input.generation == sourceGeneration_) return *source_;
  sourceGeneration_ = input.generation;
  source_ = inputSource(input, place_.directory, record_->index);
  return *source_;
}

}  // namespace tessel::sim
