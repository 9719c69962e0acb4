// Catalogue look-up.
#include "tools/common/message_catalogue.h"

namespace tessel::tools {

const char* MessageCatalogue::text(int number) const {
  for (const CatalogueEntry& entry : entries_)
    if (entry.number == number) return entry.text;
  return "";
}

}  // namespace tessel::tools
