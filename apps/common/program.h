// A windowed program as its shared parts see it: its identity texts, read from its version data as
// the console tools read theirs, and its numbered texts.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>

#include "tools/common/message_catalogue.h"
#include "tools/common/tool_identity.h"

namespace tessel::apps {

struct Program {
  // Reads the identity texts once, at start-up.
  Program(const tools::VersionData& version, tools::MessageCatalogue texts)
      : identity(tools::readToolIdentity(version)), catalogue(texts) {}

  tools::ToolIdentity identity;
  tools::MessageCatalogue catalogue;
};

// A message as a box shows it, UTF-8.
struct MessageTexts {
  std::string caption;
  std::string text;
};

// Caption: text `captionId` of the catalogue, or the FileDescription when it is 0. Text: text
// `textId` used as a printf format for `arguments`. Each numbered text holds at most 199 bytes;
// null when the formatted text does not fit its 1024-byte buffer (then nothing is shown).
std::optional<MessageTexts> composeMessage(const Program& program, int captionId, int textId,
                                           va_list arguments);

// "caption: text\n" in the user's code page, the text with its own line feeds as it stands.
std::string messageLine(const MessageTexts& message);

}  // namespace tessel::apps
