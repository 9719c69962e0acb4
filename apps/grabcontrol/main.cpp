// grabcontrol: binds one board and opens the control panel for it. The command line chooses the
// board or shows the version or the usage; running copies share a counter of default boards.
#include <cstdio>
#include <string>

#include "apps/common/application.h"
#include "apps/common/message_box.h"
#include "apps/common/version_dialog.h"
#include "apps/grabcontrol/command_line.h"
#include "apps/grabcontrol/launcher.h"
#include "apps/grabcontrol/texts.h"
#include "board/board_facts.h"
#include "lib/tessel.h"
#include "tools/common/driver_link.h"
#include "tools/common/print.h"

namespace tessel::apps::grabcontrol {
namespace {

class QtLauncher : public LauncherSystem {
 public:
  explicit QtLauncher(const Program& program) : program_(program) {}

  // A driver that cannot be opened says why on standard error, beside the box.
  intptr_t frmOpen(int32_t boardIndex, uintptr_t* memoryBase, uint16_t* ioBase) override {
    const intptr_t handle = ::frmOpen(board::kDeviceId, boardIndex, memoryBase, ioBase);
    if (handle == 0) {
      if (const std::string reason = tools::driverOpenFailure(); !reason.empty())
        std::fprintf(stderr, "grabcontrol: %s\n", reason.c_str());
    }
    return handle;
  }
  void frmClose(uintptr_t memoryBase) override { ::frmClose(memoryBase); }
  // The desktop is the panel's parent; what the panel answers changes nothing here.
  void runPanel(int32_t boardIndex) override { cpanel(0, boardIndex); }
  void showMessage(int captionId, int textId) override {
    apps::showMessage(nullptr, program_, captionId, MessageIcon::Error, textId);
  }
  void showUsage() override {
    std::string name = tools::asciiUpper(program_.identity.internalName);
    char text[kUsageBufferSize];
    int length = std::snprintf(text, sizeof text, kUsage, name.c_str());
    if (length < 0 || static_cast<size_t>(length) >= sizeof text) return;
    showMessageBox(nullptr, {name, text}, MessageIcon::Information);
  }
  void showVersion() override {
    showVersionDialog(nullptr, program_, {kPlatformLine, program_.catalogue.text(message::kVersionCaption)});
  }

 private:
  const Program& program_;
};

}  // namespace
}  // namespace tessel::apps::grabcontrol

int main(int argc, char** argv) {
  using namespace tessel::apps;
  using namespace tessel::apps::grabcontrol;
  Program program(kVersion, tessel::tools::MessageCatalogue(kTexts));
  std::unique_ptr<QApplication> application = startApplication("grabcontrol");
  if (!application) return kNoDisplayStatus;
  std::string why;
  std::unique_ptr<InstanceCounter> counter = joinSharedCounter(sharedCounterName(), &why);
  if (!counter) {
    // The copies cannot meet: this one counts alone, from 0.
    std::fprintf(stderr, "grabcontrol: the counter of running copies cannot be shared (%s)\n", why.c_str());
    counter = std::make_unique<LocalCounter>();
  }
  QtLauncher launcher(program);
  return runLauncher(joinArguments(argc, argv), *counter, launcher);
}
