// The control panel's board as a program that drives the model itself finds it: the library's own
// state prepared for board N (board index and revision, which picks the template), the port to its
// registers and what the panel shows about it. cpanel prepares the same before its window opens.
#pragma once

#include <cstdint>

#include "lib/core/library_state.h"
#include "lib/panel/panel_model.h"
#include "lib/panel/register_port.h"

namespace tessel::panel {

class PanelSession {
 public:
  // The board must be bound in the library first (frmOpen).
  explicit PanelSession(int32_t boardIndex);
  // What touches the port is out of line, so that a program needs nothing of the port's class but
  // what the library exports (the class's type information is not among it).
  ~PanelSession();
  PanelSession(const PanelSession&) = delete;
  PanelSession& operator=(const PanelSession&) = delete;

  LibraryState& library() { return library_; }
  RegisterPort& port();
  // Register accesses the driver refused so far (see LibraryRegisterPort).
  uint32_t refusedAccesses() const;
  const PanelIdentity& identity() const { return identity_; }

 private:
  LibraryState& library_;
  LibraryRegisterPort port_;
  PanelIdentity identity_;
};

}  // namespace tessel::panel
