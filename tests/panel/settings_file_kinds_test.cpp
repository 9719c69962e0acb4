// What may stand at the settings file's name besides a file: a pipe, a device or a directory is no
// settings file, and neither opening the panel nor saving may wait on it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "lib/core/lib_error.h"
#include "lib/panel/panel_template.h"
#include "lib/panel/settings_file.h"
#include "tests/panel/panel_rig.h"

namespace tessel::test {
namespace {

using namespace tessel::panel;

// Runs `work` in a child that the alarm ends should it wait for ever, and gives its exit status;
// -1 when it did not end by itself.
int boundedInChild(const std::function<int()>& work) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    alarm(20);
    _exit(work());
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The panel opens as without a settings file and the save is refused, at once; the pipe stays.
TEST(SettingsFileKinds, PanelOpensWithoutWaitingOnAPipeAndSaveRefusesIt) {
  PanelRig rig;
  const std::string path = rig.store.dir() + "/" + kSettingsFileName;
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  enum { kDone, kReadAsSettings, kSaveNotRefused };
  EXPECT_EQ(boundedInChild([&] {
              auto model = rig.open();
              if (rig.library.boardControl.settingsFromFile) return int{kReadAsSettings};
              model->handle(PanelEvent::click(id::kSaveSettings));
              return rig.library.lastError == ErrFileOpen ? int{kDone} : int{kSaveNotRefused};
            }),
            kDone);
  struct stat info {};
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Only a regular file is read: a device would give bytes of no file, or no end.
TEST(SettingsFileKinds, OnlyARegularFileIsRead) {
  PanelRig rig;
  std::filesystem::create_directory(rig.store.dir() + "/directory");
  ASSERT_EQ(mkfifo((rig.store.dir() + "/pipe").c_str(), 0600), 0);
  for (const char* path : {"/dev/zero", "/dev/null", "directory", "pipe"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(boundedInChild([&] {
                BoardControlState state;
                state.registerImage = 0x1234;
                readSettings(state, platform::systemFiles(), path);
                return state.settingsFromFile || state.registerImage != 0 ? 1 : 0;
              }),
              0);
  }
}

}  // namespace
}  // namespace tessel::test
