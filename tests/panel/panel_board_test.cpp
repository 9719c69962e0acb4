// What the panel reads about its board before it opens, on both port paths.
#include "lib/panel/panel_board.h"

#include <gtest/gtest.h>

#include "tests/panel/panel_rig.h"

namespace tessel::test {
namespace {

using namespace tessel::panel;

TEST(PanelBoard, RevisionAndAddressesOnBothPaths) {
  for (bool nt : {true, false}) {
    SimStore store(boardConfig(4));
    SimLibrary library(store, nt);
    library.bind(0);
    preparePanel(library.state(), 0);
    EXPECT_EQ(library.state().boardControl.boardRevision, 4) << nt;
    EXPECT_EQ(panelTemplate(library.state().boardControl.boardRevision).id, kOlderPanel);
    const PanelIdentity identity = panelIdentity(library.state(), 0);
    ASSERT_TRUE(identity.physicalBase.has_value()) << nt;
    EXPECT_EQ(*identity.physicalBase & ~0xFu, sim::physicalBaseOf(0));
    EXPECT_EQ(identity.ioBase, sim::ioBaseOf(0));

    EXPECT_FALSE(panelIdentity(library.state(), 5).physicalBase.has_value()) << "no board 5: " << nt;
    preparePanel(library.state(), 5);
    EXPECT_EQ(library.state().boardControl.boardIndex, 5);
  }
}

TEST(PanelBoard, AFailedRevisionRequestKeepsThePreviousRevision) {
  SimStore store(boardConfig(4));
  SimLibrary library(store, true);  // not bound: no driver to ask
  library.state().boardControl.boardRevision = 7;
  preparePanel(library.state(), 0);
  EXPECT_EQ(library.state().boardControl.boardRevision, 7);
}

}  // namespace
}  // namespace tessel::test
