// Fault injection in front of a driver.
#include "tests/support/failing_driver.h"

namespace tessel::test {
namespace {

class FailingDriver final : public platform::DriverHandle {
 public:
  FailingDriver(std::unique_ptr<platform::DriverHandle> real, FailingDrivers& faults)
      : real_(std::move(real)), faults_(faults) {}
  bool ioControl(uint32_t code, platform::DriverRequest& block, uint32_t inBytes) override {
    if (faults_.nextFails(code)) return false;  // the block is left as it was
    return real_->ioControl(code, block, inBytes);
  }

 private:
  std::unique_ptr<platform::DriverHandle> real_;
  FailingDrivers& faults_;
};

}  // namespace

bool FailingDrivers::nextFails(uint32_t code) {
  sent.push_back(code);
  const int n = static_cast<int>(sent.size());
  return failAt > 0 && (n == failAt || (persistent && n > failAt));
}

std::unique_ptr<platform::DriverHandle> FailingDrivers::open(std::string_view name, std::string* reason) {
  auto real = real_.open(name, reason);
  if (!real) return nullptr;
  return std::make_unique<FailingDriver>(std::move(real), *this);
}

}  // namespace tessel::test
