// The public header and library as an outside C program sees them, across processes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/paths.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

struct Output {
  int status;
  std::string text;
};

Output runProbe(const std::string& args, const char* platform, const char* program = "tessel_probe") {
  std::string command =
      std::string("TESSEL_PLATFORM=") + platform + " " + binDir() + "/" + program + " " + args;
  FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  std::array<char, 256> chunk{};
  size_t n = 0;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) text.append(chunk.data(), n);
  int status = pclose(pipe);
  return {WEXITSTATUS(status), text};
}

class CApi : public ::testing::TestWithParam<const char*> {};  // the platform path

TEST_P(CApi, TwoProcessesSeeEachOthersPixelsAndRegisters) {
  SimStore store;
  ASSERT_EQ(runProbe("write", GetParam()).status, 0);
  Output read = runProbe("read", GetParam());
  ASSERT_EQ(read.status, 0);
  EXPECT_EQ(read.text, "byte 171 word 4321 dword 12345678 reg2 05\n");
}

TEST_P(CApi, LoadStateAndBindingAnswers) {
  SimStore store;
  Output out = runProbe("state", GetParam());
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(out.text,
            "error 0\n"
            "pci 0A5C1D7A FFFFFFFF\n"
            "missing handle all-ones FFFF\n"
            "again same-handle\n"
            "close 1 0\n");
}

TEST_P(CApi, UnpluggedDriverCannotBeOpened) {
  SimStore store;
  store.machine().setPlugged(false);
  Output out = runProbe("read", GetParam());
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.text, "no driver\n");
}

// Programs that include <sys/io.h> first take the register functions under prefixed names, bound to
// the same exports: the writes reach the board.
TEST_P(CApi, PrefixedPortFunctionsBesideTheSystemPortHeader) {
#ifndef TESSEL_HAVE_SYS_IO_H
  GTEST_SKIP() << "this system has no <sys/io.h>";
#else
  for (const char* program : {"tessel_sysio_probe_c", "tessel_sysio_probe_cxx"}) {
    SimStore store;
    Output out = runProbe("", GetParam(), program);
    EXPECT_EQ(out.status, 0) << program;
    EXPECT_EQ(out.text, "outb done reg2 05\noutdw done reg1 01\n") << program;
    EXPECT_EQ(store.reg(1) & 0x03, 1) << program;
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(BothPaths, CApi, ::testing::Values("nt", "9x"));

}  // namespace
}  // namespace tessel::test
