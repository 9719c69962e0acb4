// The library's state for a panel on one board.
#include "lib/panel/panel_session.h"

#include "lib/panel/panel_board.h"

namespace tessel::panel {
namespace {

LibraryState& preparedState(int32_t boardIndex) {
  LibraryState& library = libraryState();
  preparePanel(library, boardIndex);
  return library;
}

}  // namespace

PanelSession::PanelSession(int32_t boardIndex)
    : library_(preparedState(boardIndex)), port_(library_), identity_(panelIdentity(library_, boardIndex)) {}

PanelSession::~PanelSession() = default;

RegisterPort& PanelSession::port() { return port_; }

uint32_t PanelSession::refusedAccesses() const { return port_.refusedAccesses(); }

}  // namespace tessel::panel
