// circle: plots a Lissajous figure into the frame memory of board 0 through the board library
// ts_vbas, with the oscillators set on scroll bars.
#include <QApplication>
#include <QMessageBox>
#include <optional>
#include <string>

#include "apps/circle/curve_demo.h"
#include "apps/circle/main_form.h"
#include "apps/circle/message_line.h"
#include "apps/circle/texts.h"
#include "apps/circle/vbas_library.h"
#include "platform/display_probe.h"
#include "platform/qt/toolkit_messages.h"

namespace {

// A stop message: the box, and the same caption and text on standard error.
void showStop(const std::string& message) {
  circle::printMessageLine(circle::text::kCaption, message);
  QMessageBox::critical(nullptr, QString::fromUtf8(circle::text::kCaption), QString::fromStdString(message));
}

}  // namespace

int main(int argc, char** argv) {
  // Kept until the toolkit has connected: a server whose last client leaves resets itself.
  std::optional<tessel::platform::DisplayProbe> probe(std::in_place);
  if (probe->problem()) {
    // A display that was reached but cannot be painted on is told with the reason, in English as the
    // probe gives it.
    circle::printMessageLine(circle::text::kCaption,
                             probe->reached()
                                 ? std::string(circle::text::kDisplayCannotShow) + "\n" + *probe->problem()
                                 : std::string(circle::text::kNoDisplay));
    return 1;
  }
  tessel::dialogs::dropToolkitWarnings();
  QApplication application(argc, argv);
  probe.reset();

  circle::VbasLibrary board(circle::libraryDirectoryBesideProgram());
  switch (circle::startBoard(board)) {
    case circle::StartResult::LibraryMissing:
      showStop(std::string(circle::text::kLibraryMissing) + "\n" + board.unavailableReason());
      return 1;
    case circle::StartResult::BoardNotSelected:
      showStop(circle::text::kBoardNotSelected);
      return 1;
    case circle::StartResult::Started:
      break;
  }

  circle::MainForm form(board);
  form.restoreStandard();
  form.show();
  return application.exec();
}
