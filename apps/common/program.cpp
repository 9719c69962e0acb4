// Composing the windowed programs' messages.
#include "apps/common/program.h"

#include <cstdio>

#include "platform/code_page.h"

namespace tessel::apps {
namespace {

constexpr size_t kStringBufferSize = 200;  // a numbered text as the program loads it
constexpr size_t kFormattedBufferSize = 1024;

}  // namespace

std::optional<MessageTexts> composeMessage(const Program& program, int captionId, int textId,
                                           va_list arguments) {
  MessageTexts message;
  message.caption = captionId != 0 ? tools::fitBuffer(program.catalogue.text(captionId), kStringBufferSize)
                                   : program.identity.fileDescription;
  std::string format = tools::fitBuffer(program.catalogue.text(textId), kStringBufferSize);
  char formatted[kFormattedBufferSize + 1];
  int length = std::vsnprintf(formatted, sizeof formatted, format.c_str(), arguments);
  if (length < 0 || static_cast<size_t>(length) > kFormattedBufferSize) return std::nullopt;
  message.text = formatted;
  return message;
}

std::string messageLine(const MessageTexts& message) {
  return platform::fromUtf8(message.caption + ": " + message.text + "\n", platform::userCodePage());
}

}  // namespace tessel::apps
