// A driver opener that forwards to another one and makes requests fail on a countdown: the Nth
// request sent through any handle it opened fails (once, or from then on), as a driver that
// refuses a request would.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/driver.h"

namespace tessel::test {

class FailingDrivers final : public platform::DriverOpener {
 public:
  explicit FailingDrivers(platform::DriverOpener& real) : real_(real) {}

  // The request (counted from 1 over all handles) that fails; 0: none.
  int failAt = 0;
  // True: every request from failAt on fails, not only that one.
  bool persistent = false;
  // The codes of the requests sent so far, failed ones included.
  std::vector<uint32_t> sent;

  std::unique_ptr<platform::DriverHandle> open(std::string_view name, std::string* reason) override;

  // Whether the next request fails; counts it.
  bool nextFails(uint32_t code);

 private:
  platform::DriverOpener& real_;
};

}  // namespace tessel::test
