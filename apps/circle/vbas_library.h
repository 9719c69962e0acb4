// The board library ts_vbas, loaded by name at the first call of one of its routines. Once loaded it
// stays loaded for the life of the process, with the board it selected.
#pragma once

#include <memory>
#include <string>

#include "apps/circle/board_routines.h"

namespace circle {

// The file name ts_vbas is loaded by.
inline constexpr const char* kVbasFileName = "libts_vbas.so.1";

// The directory of the kit's libraries relative to the program: where installation puts them (lib,
// or lib/<multiarch> on /usr), else "lib" beside the program's directory, as in the build tree.
std::string libraryDirectoryBesideProgram();

class VbasLibrary final : public BoardRoutines {
 public:
  explicit VbasLibrary(std::string directory);
  ~VbasLibrary() override;
  VbasLibrary(const VbasLibrary&) = delete;
  VbasLibrary& operator=(const VbasLibrary&) = delete;

  int32_t brdSelect(int32_t deviceId, int32_t boardIndex) override;
  int32_t outb(uint16_t reg, uint16_t value) override;
  void vmwr_b(int32_t offset, int32_t value) override;
  void vmwr_d(int32_t offset, int32_t value) override;
  std::string unavailableReason() const override { return error_; }

 private:
  struct Routines;
  // Loads the library on the first call; false (with the reason in error_) when it cannot.
  bool load();

  std::string directory_;
  bool tried_ = false;
  std::string error_;
  std::unique_ptr<Routines> routines_;
};

}  // namespace circle
