// A tool's numbered message texts (UTF-8 in the source, converted when printed).
#pragma once

#include <initializer_list>
#include <span>

namespace tessel::tools {

struct CatalogueEntry {
  int number;
  const char* text;
};

class MessageCatalogue {
 public:
  constexpr explicit MessageCatalogue(std::span<const CatalogueEntry> entries) : entries_(entries) {}
  // The text with that number; empty when the catalogue has none (as a missing string resource).
  const char* text(int number) const;

 private:
  std::span<const CatalogueEntry> entries_;
};

// The texts the tools share; each tool numbers them in its own catalogue.
namespace text {
inline constexpr const char* kFileCaption = "ファイルの確認";
inline constexpr const char* kSystemCaption = "システム環境";
inline constexpr const char* kNoMemory = "メモリが確保できません。";
inline constexpr const char* kPageFailed = "ページの確保に失敗しました。";
inline constexpr const char* kDriverUnreachable = "%sが呼べません。";
inline constexpr const char* kWrongOption = "間違ったオプション指定です。";
inline constexpr const char* kBadValue = "値が異常です。";
}  // namespace text

}  // namespace tessel::tools
