/*
 * Rewrites words in the loaded screen records and gives the plot object the same method names, so
 * both show one vocabulary. A fixed list picks the screens, a switch gives each its ordered word
 * changes, and each change alters one field at most.
 */
#include "sewing/method_names.h"

#include "shell/branding.h"
#include "stitchpath/plot_object.h"

namespace farnolia {

namespace {

// A screen given a case in screenMethodWords is rewritten only if it is listed here too.
constexpr int kRewrittenScreens[] = {20, 21, 24, 35, 36, 12, 22};

void setPlotMethodNames() {
  thePlotObject.PLACESINGLE = "One Point";
  thePlotObject.PLACETWO = "Two Points";
  thePlotObject.PLACERECT = "Block";
  thePlotObject.PLACETILTED = "Tilted Block";
  thePlotObject.PLACEQUAD = "Four Points";
  thePlotObject.PLACEMULTI = "Multi-Point";
  thePlotObject.FILCENTER = "Center";
  thePlotObject.FILFIT = "Fit";
  // Same shift as on screen 36: Stretch now names the skew fill.
  thePlotObject.FILSTRETCH = "Scale";
  thePlotObject.FILSKEW = "Stretch";
  thePlotObject.FILSTARTPOINT = "Start Point";
  thePlotObject.FILENDPOINT = "End Point";
  thePlotObject.FILBORDERONLY = "Border Only";
  thePlotObject.FILBLOCKCORNER = "Block Corner";
}

}  // namespace

std::vector<MethodWordChange> screenMethodWords(int screen) {
  switch (screen) {
    case 20:
      // "Rectangle" also matches inside "Tilted Rectangle", so this order relies on the plain name
      // coming first in the record.
      return {{"Single Point", "One Point"},
              {"Rectangle", "Block"},
              {"Tilted Rectangle", "Tilted Block"},
              {"Quadrilateral", "Four Points"}};
    case 21:
    case 24:
    case 35:
      return {{"Skew", "Stretch"}};
    case 36:
      // Stretch first, so that the Skew key does not become a second Scale.
      return {{"Stretch", "Scale"}, {"Skew", "Stretch"}};
    case 12:
    case 22:
      return {{"Kestrava", brandingTitle}};
    default:
      return {};
  }
}

bool replaceFirstInRecord(ScreenRecord& record, const std::string& word,
                          const std::string& replacement) {
  // find would match an empty word at position 0 and the replacement would be inserted there.
  if (word.empty()) return false;
  for (std::string& field : record) {
    const std::size_t at = field.find(word);
    if (at == std::string::npos) continue;
    field.replace(at, word.size(), replacement);
    return true;
  }
  return false;
}

// Run once per loaded table: a second pass would turn screen 36's new Stretch into Scale.
void applyMethodNames(ScreenTable& screens) {
  for (const int screen : kRewrittenScreens) {
    std::optional<ScreenRecord>& record = screens[static_cast<std::size_t>(screen)];
    if (!record) continue;
    for (const MethodWordChange& change : screenMethodWords(screen)) {
      replaceFirstInRecord(*record, change.word, change.replacement);
    }
  }
  setPlotMethodNames();
}

}  // namespace farnolia
