// The counter shared by the running copies of the launcher: it hands out the default board
// numbers. It lives as long as any copy runs; a start that finds no copy alive finds 0, also when
// earlier copies were killed before they could lower it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tessel::apps::grabcontrol {

class InstanceCounter {
 public:
  virtual ~InstanceCounter() = default;
  virtual int32_t value() = 0;
  virtual void add(int32_t delta) = 0;
  // Lowers the counter by 1 when it is board + 1 (no later copy has raised it since).
  virtual void lowerIfTop(int32_t board) = 0;
};

// The counter of one process alone, for tests and for when the shared one cannot be had.
class LocalCounter : public InstanceCounter {
 public:
  explicit LocalCounter(int32_t start = 0) : value_(start) {}
  int32_t value() override { return value_; }
  void add(int32_t delta) override { value_ += delta; }
  void lowerIfTop(int32_t board) override {
    if (board == value_ - 1) --value_;
  }

 private:
  int32_t value_;
};

// The shared counter: a POSIX shared memory object of this user, named by scopeName. Copies mark
// themselves alive with a shared lock on it that the system drops when a copy ends in any way; a
// copy that joins while nobody holds that lock starts the counter from 0. Each change is made
// under an exclusive lock, so copies started at the same moment do not lose one another's steps.
// The last copy to leave removes the object (one killed cannot: its object stays until the next
// copy leaves).
//
// Null, with the reason in `why`, when the object cannot be opened or belongs to someone else.
std::unique_ptr<InstanceCounter> joinSharedCounter(const std::string& objectName, std::string* why);

// The counter's value as the next copy would find it (0 when no copy is alive), read without
// joining; null when there is no such object of this user. For looking on from outside.
std::optional<int32_t> peekSharedCounter(const std::string& objectName);

// The object's name for this user (and simulated machine): "/" followed by scopeName.
std::string sharedCounterName();

}  // namespace tessel::apps::grabcontrol
