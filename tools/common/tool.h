// A console tool as the frame sees it: its compiled-in description and its identity texts.
#pragma once

#include <cstdint>

#include "tools/common/message_catalogue.h"
#include "tools/common/tool_identity.h"

namespace tessel::tools {

// Lines 4 to 6 of the usage screen, UTF-8. Every "%s" of the synopsis stands for the program's
// name in upper case, every "%s" of the option list for it in lower case.
struct UsageTexts {
  const char* description;
  const char* synopsis;
  const char* optionList;
  const char* commandList = nullptr;  // the script tools' command list, also printed by "help"
};

// Catalogue numbers of the binding messages.
struct BindingMessages {
  int systemCaption = 4;
  int noMemory = 5;
  int pageFailed = 6;
  int driverUnreachable = 0;  // "%sが呼べません。", numbered differently in each tool
};

struct ToolDescription {
  VersionData version;
  MessageCatalogue catalogue;
  UsageTexts usage;
  BindingMessages binding;
  // Bits of registers 0 (low byte) and 1 (high byte) kept when the board is bound; the bits of
  // 0x8050 are then set.
  uint16_t registerMask;
};

class Tool {
 public:
  // Reads the identity texts once, at start-up.
  explicit Tool(const ToolDescription& description)
      : description_(description), identity_(readToolIdentity(description.version)) {}

  const ToolDescription& description() const { return description_; }
  const ToolIdentity& identity() const { return identity_; }
  const MessageCatalogue& catalogue() const { return description_.catalogue; }

 private:
  const ToolDescription& description_;
  ToolIdentity identity_;
};

}  // namespace tessel::tools
