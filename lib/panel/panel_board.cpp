// The board's revision and physical base, through the driver on the NT path and through the PCI
// configuration ports on the direct path.
#include "lib/panel/panel_board.h"

#include "board/board_facts.h"
#include "lib/core/binding.h"

namespace tessel::panel {
namespace {

constexpr int32_t kRevisionOffset = 8;  // configuration dword 2: revision in its low byte

}  // namespace

void preparePanel(LibraryState& library, int32_t boardIndex) {
  BoardControlState& board = library.boardControl;
  board.boardIndex = boardIndex;
  const auto index = static_cast<uint32_t>(boardIndex);
  if (library.platformIsNt) {
    if (auto dword = boundDriver(library).readPciConfig(board::kDeviceId, index, kRevisionOffset))
      board.boardRevision = static_cast<int>(*dword & 0xFF);
  } else {
    board.boardRevision =
        static_cast<int>(readPciConfigDirect(library, kRevisionOffset, boardIndex, board::kDeviceId) & 0xFF);
  }
}

PanelIdentity panelIdentity(LibraryState& library, int32_t boardIndex) {
  PanelIdentity identity;
  identity.boardIndex = boardIndex;
  identity.ioBase = library.frame.ioBase;
  const auto index = static_cast<uint32_t>(boardIndex);
  uint32_t base = 0xFFFFFFFF;
  if (library.platformIsNt) {
    if (auto reply = boundDriver(library).readBaseAddress(board::kDeviceId, index, 0))
      base = static_cast<uint32_t>(*reply);
  } else {
    base = readPciConfigDirect(library, board::kPciBar0, boardIndex, board::kDeviceId);
  }
  if (base != 0xFFFFFFFF) identity.physicalBase = base;
  return identity;
}

}  // namespace tessel::panel
