// A pipe named tessel.dfn, as anyone who may write the directory can leave it: every command ends
// at once, reading it as no settings file and refusing to save into it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/tesselctl/tesselctl_rig.h"

namespace tessel::test {
namespace {

TEST(TesselctlSettingsPipe, NoCommandWaitsOnAPipeNamedLikeTheSettingsFile) {
  CtlRig rig;
  const std::string pipe = rig.store.dir() + "/tessel.dfn";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> command;
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {{"status"}, 0, ""},
      {{"set", "format=odd"}, 0, ""},
      {{"lut", "invert"}, 0, ""},
      {{"capture"}, 0, ""},
      {{"capture", "--continuous", "on"}, 0, ""},
      {{"capture", "--continuous", "off"}, 0, ""},
      {{"settings", "save"}, 1, "tesselctl: the settings cannot be written to tessel.dfn\n"},
      {{"settings", "load"}, 1, "tesselctl: the settings file tessel.dfn cannot be read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + (c.command.size() > 1 ? " " + c.command[1] : ""));
    // A command that waited on the pipe is ended at the runner's deadline, with status -1.
    const ProgramResult r = rig.ctl(c.command);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.errors, c.errors);
  }
  const ProgramResult status = rig.ctl({"status"});
  EXPECT_NE(status.output.find("gamma                2.20 (default)\n"), std::string::npos) << status.output;
  struct stat info {};
  ASSERT_EQ(lstat(pipe.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
}  // namespace tessel::test
