// A fresh simulated board and an empty work directory per test, and the programs run in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/sim_fixture.h"
#include "tests/tools/run_program.h"

namespace tessel::test {

class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(sim::MachineConfig config = SimStore::defaultConfig()) : store_(config) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-tools-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) work_ = pattern;
  }
  ~ProgramTest() override {
    std::error_code ignored;
    if (!work_.empty()) std::filesystem::remove_all(work_, ignored);
  }

  // Runs `tool` in the work directory with the UTF-8 locale.
  ProgramResult run(const std::string& tool, std::vector<std::string> args, std::string input = "",
                    std::vector<std::pair<std::string, std::string>> env = {{"LC_ALL", "C.UTF-8"}}) {
    return runProgram(tool, {std::move(args), std::move(input), std::move(env), work_});
  }

  std::string path(const std::string& name) const { return work_ + "/" + name; }

  std::string readFile(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

  SimStore store_;
  std::string work_;
};

// Little-endian 32-bit value at `offset` of a file's bytes.
inline int32_t le32(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes.at(offset + static_cast<size_t>(i)));
  return static_cast<int32_t>(v);
}

// Texts the programs print, as the user reads them.
namespace expected {
inline constexpr const char* kUnplugged =
    "システム環境: TSDEV.SYSが呼べません。\nシステム環境: メモリが確保できません。\n";
inline constexpr const char* kNoBoard =
    "システム環境: ページの確保に失敗しました。\nシステム環境: メモリが確保できません。\n";
}  // namespace expected

}  // namespace tessel::test
