// letterdemo: a window that draws a typed text into board 0's frame memory with the library's
// text drawing, and clears the current access page. One copy runs per user.
#include <cstdio>

#include "apps/common/application.h"
#include "apps/letterdemo/main_window.h"
#include "apps/letterdemo/single_instance.h"
#include "apps/letterdemo/texts.h"

int main() {
  using namespace tessel::apps;
  using namespace tessel::apps::letterdemo;
  Program program(kVersion, tessel::tools::MessageCatalogue(kTexts));
  std::unique_ptr<QApplication> application = startApplication("letterdemo");
  if (!application) return kNoDisplayStatus;

  std::unique_ptr<MainWindow> window;
  SingleInstance instance;
  std::string why;
  std::string path = SingleInstance::socketPath(&why);
  if (path.empty()) {
    std::fprintf(stderr, "letterdemo: cannot tell whether another copy runs (%s)\n", why.c_str());
  } else if (!instance.claim(path, [&window] {
               if (window) window->comeForward();
             })) {
    return 0;  // the running copy came forward
  }
  window = std::make_unique<MainWindow>(program);
  if (!window->bound()) return 0;
  window->show();
  return application->exec();
}
