/*
 * Checks splitList, which cuts a text at a delimiter, trims the pieces and returns their number.
 * Place 0 of the caller's vector takes that number as text after a blank and the pieces start at
 * place 1, so the vector needs one place more than there are pieces.
 */
#include "documents/list_split.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace farnolia {
namespace {

TEST(SplitList, CutsAtTheDelimiterAndTrimsEveryPiece) {
  struct Case {
    const char* text;
    const char* delimiter;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {" a  b ", " ", {"a", "b"}},           // runs of blanks give no empty pieces
      {"a::b", ":", {"a", "", "b"}},         // two colons give an empty piece
      {"a:", ":", {"a"}},                    // no empty last piece
      {" a :b", ":", {"a", "b"}},
      {"12.5 : -3 :  x y ", ":", {"12.5", "-3", "x y"}},
      {"abc", ":", {"abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> parts(10, "old");
    const std::int16_t count = splitList(c.text, parts, c.delimiter);
    ASSERT_EQ(count, static_cast<std::int16_t>(c.pieces.size()));
    EXPECT_EQ(parts[0], " " + std::to_string(c.pieces.size()));
    for (std::size_t i = 0; i < c.pieces.size(); ++i) EXPECT_EQ(parts[i + 1], c.pieces[i]);
    // The place after the last piece keeps its old value, so callers must go by the count.
    EXPECT_EQ(parts[c.pieces.size() + 1], "old");
  }
}

TEST(SplitList, AnEmptyTextGivesNoPiecesAndLeavesThePlacesAlone) {
  for (const char* text : {"", "   "}) {
    std::vector<std::string> parts(3, "old");
    EXPECT_EQ(splitList(text, parts, ":"), 0);
    EXPECT_EQ(parts, (std::vector<std::string>{" 0", "old", "old"}));
  }
}

// Three places hold the count and two pieces; the third piece throws after the others are stored.
TEST(SplitList, MorePiecesThanPlacesIsAnError) {
  std::vector<std::string> parts(3);
  EXPECT_THROW(splitList("a:b:c", parts, ":"), std::out_of_range);
  EXPECT_EQ(parts[2], "b");
}

}  // namespace
}  // namespace farnolia
