// Binding, drawing and clearing for the text sample window.
#include "apps/letterdemo/letter_board.h"

#include <cstring>

#include "apps/letterdemo/texts.h"
#include "board/board_facts.h"
#include "lib/tessel.h"

namespace tessel::apps::letterdemo {

using tools::DriverAnswer;

int bindingMessage(bool driverOpened, DriverAnswer window, DriverAnswer ioBase) {
  if (!driverOpened) return text::kDriverError;
  if (window == DriverAnswer::Refused) return text::kPageFailed;
  if (window == DriverAnswer::NoBoard) return text::kNoBoard;
  if (ioBase == DriverAnswer::Refused) return text::kDriverError;
  if (ioBase == DriverAnswer::NoBoard) return text::kNoBoard;
  return 0;
}

int LetterBoard::bind() {
  if (!link_.open(&driverFailure_))
    return bindingMessage(false, DriverAnswer::Refused, DriverAnswer::Refused);
  DriverAnswer window = link_.mapWindow(0);
  if (window != DriverAnswer::Value) return bindingMessage(true, window, DriverAnswer::Refused);
  DriverAnswer ioBase = link_.readIoBase(0);
  if (ioBase != DriverAnswer::Value) return bindingMessage(true, window, ioBase);
  setacsfrm(link_.window(), link_.ioBase(), platform::toHandle(link_.handle()));
  return 0;
}

void LetterBoard::draw(const TextSettings& settings, platform::CodePage page) {
  // A word the driver refused to read is not written back: its all-ones stand-in would turn on
  // burst capture and the camera and move the library to page 3.
  if (std::optional<uint16_t> registers = link_.readRegisterWord())
    link_.writeRegisterWord(drawingRegisters(*registers));
  platform::FontRecordBytes record = fontRecordOf(settings, page);
  setdspfont(record.data());
  uint8_t accessPage = link_.readRegister(board::kRegister1) & board::kAccessPageMask;
  setacsfrm(link_.window() + accessPage * board::kPageSize, link_.ioBase(),
            platform::toHandle(link_.handle()));
  strdsp(static_cast<int32_t>(settings.x), static_cast<int32_t>(settings.y), 255, 0, settings.text.c_str());
}

void LetterBoard::clearPage() {
  if (link_.window() == 0) return;
  uint8_t accessPage = link_.readRegister(board::kRegister1) & board::kAccessPageMask;
  std::memset(reinterpret_cast<uint8_t*>(link_.window()) + accessPage * board::kPageSize, 0,
              board::kPageSize);
}

void LetterBoard::release() {
  if (link_.isOpen()) link_.unmap(link_.window());
  link_.close();
}

}  // namespace tessel::apps::letterdemo
