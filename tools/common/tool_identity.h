// The identity texts of a console tool, from the version data compiled into each program.
#pragma once

#include <cstddef>
#include <string>

namespace tessel::tools {

// The version data a program carries: its own description and name, and a product version where
// the program has its own. Company and copyright are the same for every program of the kit
// (tool_identity.cpp).
struct VersionData {
  const char* fileDescription;  // UTF-8; banner and caption 0 of messages
  const char* internalName;     // the program's name, shown in the usage screen
  // Bytes of the buffers of the last three texts (InternalName, LegalCopyright, ProductVersion),
  // terminator included; the first two always have 50.
  size_t tailBufferSize = 50;
  // The program's own product version, when it has one; null: the kit's version.
  const char* productVersion = nullptr;
};

// All texts are UTF-8 (converted only when printed) and fit their buffers: a longer value is cut
// at the last whole character that fits.
struct ToolIdentity {
  std::string companyName;
  std::string fileDescription;
  std::string internalName;
  std::string legalCopyright;
  std::string productVersion;
};

inline constexpr size_t kIdentityBufferSize = 50;

ToolIdentity readToolIdentity(const VersionData& data);

// `text` cut to at most `bufferSize` - 1 bytes without splitting a UTF-8 character.
std::string fitBuffer(const char* text, size_t bufferSize);

}  // namespace tessel::tools
