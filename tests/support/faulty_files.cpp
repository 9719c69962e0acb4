// Fault injection in front of the system's files.
#include "tests/support/faulty_files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace tessel::test {
namespace {

// How much of a write the disk still takes.
size_t allowance(int64_t budget, size_t size) {
  if (budget < 0) return size;
  return std::min<size_t>(size, static_cast<size_t>(budget));
}

// Forwards to a file of the real file system, a replacement or not (commit then has nothing to do).
class FaultyFile final : public platform::ReplacementFile {
 public:
  FaultyFile(std::unique_ptr<platform::File> real, FaultyFiles& faults)
      : real_(std::move(real)),
        replacement_(dynamic_cast<platform::ReplacementFile*>(real_.get())),
        faults_(faults) {}

  bool read(void* buffer, size_t size, size_t& done) override {
    size_t allowed = size;
    int64_t at = 0;
    if (faults_.readFailsAt >= 0 && real_->skip(0, at)) {
      allowed = at >= faults_.readFailsAt
                    ? 0
                    : std::min<size_t>(size, static_cast<size_t>(faults_.readFailsAt - at));
    }
    const bool ok = real_->read(buffer, allowed, done);
    if (ok && allowed < size && done == allowed) {
      platform::setLastError(EIO);
      return false;
    }
    return ok;
  }
  bool readOnce(void* buffer, size_t size, size_t& done) override {
    if (faults_.readFailsAt < 0) return real_->readOnce(buffer, size, done);
    return read(buffer, size, done);
  }
  // Without a fault the system's own scattered read and gathered write run, end-of-file
  // handling included; with one, the parts go through read and write above.
  bool readScatter(const iovec* parts, int count, size_t& done) override {
    ++faults_.scatteredReads;
    if (faults_.readFailsAt < 0) return real_->readScatter(parts, count, done);
    return File::readScatter(parts, count, done);
  }
  bool writeGather(const iovec* parts, int count, size_t& done) override {
    if (faults_.writeBudget < 0) return real_->writeGather(parts, count, done);
    return File::writeGather(parts, count, done);
  }
  bool write(const void* buffer, size_t size, size_t& done) override {
    const size_t allowed = allowance(faults_.writeBudget, size);
    const bool ok = real_->write(buffer, allowed, done);
    if (faults_.killWhenFull && allowed < size) ::raise(SIGKILL);
    if (faults_.writeBudget >= 0) faults_.writeBudget -= static_cast<int64_t>(done);
    if (ok && allowed < size) {
      platform::setLastError(ENOSPC);
      return false;
    }
    return ok;
  }
  bool seek(int64_t position, int64_t& landed) override { return real_->seek(position, landed); }
  bool skip(int64_t distance, int64_t& landed) override { return real_->skip(distance, landed); }
  bool size(uint64_t& bytes) override { return !faults_.sizeUnknown && real_->size(bytes); }
  bool commit() override { return replacement_ == nullptr || replacement_->commit(); }

 private:
  std::unique_ptr<platform::File> real_;
  platform::ReplacementFile* replacement_;
  FaultyFiles& faults_;
};

std::unique_ptr<FaultyFile> wrap(std::unique_ptr<platform::File> real, FaultyFiles& faults) {
  if (!real) return nullptr;
  return std::make_unique<FaultyFile>(std::move(real), faults);
}

}  // namespace

std::unique_ptr<platform::File> FaultyFiles::create(const char* path) {
  if (refuseCreate) {
    platform::setLastError(EACCES);
    return nullptr;
  }
  return wrap(platform::systemFiles().create(path), *this);
}

std::unique_ptr<platform::ReplacementFile> FaultyFiles::createReplacement(const char* path) {
  if (refuseCreate) {
    platform::setLastError(EACCES);
    return nullptr;
  }
  return wrap(platform::systemFiles().createReplacement(path), *this);
}

std::unique_ptr<platform::File> FaultyFiles::openRead(const char* path) {
  if (refuseOpen) {
    platform::setLastError(EACCES);
    return nullptr;
  }
  return wrap(platform::systemFiles().openRead(path), *this);
}

std::unique_ptr<platform::File> FaultyFiles::openReadUnchecked(const char* path) {
  if (refuseOpen) {
    platform::setLastError(EACCES);
    return nullptr;
  }
  return wrap(platform::systemFiles().openReadUnchecked(path), *this);
}

}  // namespace tessel::test
