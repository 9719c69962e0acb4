// The text sample window: the menu, its commands, and board 0 held for the window's life.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <vector>

#include "apps/common/program.h"
#include "apps/letterdemo/letter_board.h"

namespace tessel::apps::letterdemo {

// Menu commands.
inline constexpr int kExitCommand = 40005;
inline constexpr int kTextCommand = 40022;
inline constexpr int kClearCommand = 40023;
inline constexpr int kVersionCommand = 40019;

class MainWindow : public QMainWindow {
 public:
  // Binds board 0 and loads the defaults; bound() tells whether the window may be shown.
  explicit MainWindow(const Program& program);
  ~MainWindow() override;
  bool bound() const { return bound_; }

  void command(int id);
  // Restored when minimised, raised and made active: a later start brought it forward.
  void comeForward();

 private:
  void buildMenu();

  const Program& program_;
  platform::CodePage codePage_;
  LetterBoard board_;
  bool bound_ = false;
  TextSettings settings_;
  std::vector<uint8_t> palette_;  // the grey levels; no display the toolkit runs on has a palette
};

}  // namespace tessel::apps::letterdemo
