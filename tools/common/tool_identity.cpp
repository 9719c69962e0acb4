// Identity texts: the kit-wide values live here, once for all programs.
#include "tools/common/tool_identity.h"

#include <cstring>

#include "platform/code_page.h"

namespace tessel::tools {
namespace {

constexpr const char* kCompanyName = "Tessel Project";
constexpr const char* kLegalCopyright = "Copyright (C) 2026";
constexpr const char* kProductVersion = "1.0.0";

}  // namespace

std::string fitBuffer(const char* text, size_t bufferSize) {
  if (text == nullptr || bufferSize == 0) return {};
  std::string_view value(text);
  return std::string(
      value.substr(0, platform::fittingLength(platform::CodePage::Utf8, value, bufferSize - 1)));
}

ToolIdentity readToolIdentity(const VersionData& data) {
  ToolIdentity identity;
  identity.companyName = fitBuffer(kCompanyName, kIdentityBufferSize);
  identity.fileDescription = fitBuffer(data.fileDescription, kIdentityBufferSize);
  identity.internalName = fitBuffer(data.internalName, data.tailBufferSize);
  identity.legalCopyright = fitBuffer(kLegalCopyright, data.tailBufferSize);
  identity.productVersion =
      fitBuffer(data.productVersion != nullptr ? data.productVersion : kProductVersion, data.tailBufferSize);
  return identity;
}

}  // namespace tessel::tools
