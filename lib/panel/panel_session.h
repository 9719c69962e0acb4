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
  PanelSession(const PanelSession&) = delete;
  PanelSession& operator=(const PanelSession&) = delete;

  LibraryState& library() { return library_; }
  RegisterPort& port() { return port_; }
  // Register accesses the driver refused so far (see LibraryRegisterPort).
  uint32_t refusedAccesses() const { return port_.refusedAccesses(); }
  const PanelIdentity& identity() const { return identity_; }

 private:
  LibraryState& library_;
  LibraryRegisterPort port_;
  PanelIdentity identity_;
};

}  // namespace tessel::panel
