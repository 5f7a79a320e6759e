#pragma once

// The screen files name some placement and fill methods differently from the sewing settings,
// and name the system rather than the product. After the screen table is loaded these words
// are rewritten so that the display board shows the names the settings hold.

#include <string>
#include <vector>

#include "frontpanel/screen_record.h"

namespace farnolia {

struct MethodWordChange {
  const char* word;
  std::string replacement;
};

// The rewrites of one screen, applied in this order.
std::vector<MethodWordChange> screenMethodWords(int screen);

// Replaces the first occurrence of word in the record (fields in order, the word matched
// exactly); true when there was one.
bool replaceFirstInRecord(ScreenRecord& record, const std::string& word,
                          const std::string& replacement);

// Rewrites screens 20, 21, 24, 35, 36 (method and fill names) and 12, 22 (the system's name
// becomes brandingTitle) of the table, then sets thePlotObject's method and fill names.
void applyMethodNames(ScreenTable& screens);

}  // namespace farnolia
