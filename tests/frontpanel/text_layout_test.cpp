// Fixed-width texts of the display board.

#include <gtest/gtest.h>

#include <string>

#include "frontpanel/text_layout.h"

namespace farnolia {
namespace {

// Feeds tables of text, width and expected result to centerText and leftJustify, and one label to
// formatHDbuttonText; the results are compared whole, so the padding is part of what is fixed.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

// A text too long is cut at the width. An odd number of spare columns puts a ~ in front of the
// text: "Main Menu" takes 9 of 20, and the 11 left become 5 blanks, the ~ and 5 blanks.
TEST(TextLayout, CenterText) {
  struct Case {
    std::string text;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, "ABCDEFGHIJKLMNOPQRST"},
      {"ABCDEFGHIJKLMNOPQRST", 20, "ABCDEFGHIJKLMNOPQRST"},
      {"ABCDEFGHIJKLMNOPQR", 20, " ABCDEFGHIJKLMNOPQR "},
      {"ABCDEFGHIJKLMNOPQRS", 20, "~ABCDEFGHIJKLMNOPQRS"},
      {"", 20, blanks(20)},
      {"Main Menu", 20, blanks(5) + "~Main Menu" + blanks(5)},
      {"Ready", 14, blanks(4) + "~Ready" + blanks(4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(centerText(c.text, c.width), c.expected) << "[" << c.text << "] in " << c.width;
  }
}

// A word too long for a line is cut, not carried on: "Quadrilateral" leaves the second line blank.
TEST(TextLayout, LeftJustifyKeepsTheLinesInOrder) {
  struct Case {
    std::string text;
    int width;
    int lines;
    std::string expected;
  };
  const Case cases[] = {
      {"Multi-Point", 9, 2, "Multi-   Point    "},
      {"Quadrilateral", 9, 2, "Quadrilat" + blanks(9)},
      {"", 9, 2, blanks(18)},
      {"Go", 9, 2, "Go" + blanks(16)},
      {"  Stop  and   Replace ", 9, 2, "Stop and Replace  "},
      // Three lines' worth: the first two in order, the third cut off.
      {"aaa bbb ccc ddd eee", 7, 2, "aaa bbbccc ddd"},
      {"one two three four", 9, 3, "one two  three    four     "},
      {"Out of Safety Area now and later", 20, 1, "Out of Safety Area  "},
      {"Resume No Tie Off", 9, 2, "Resume NoTie Off  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leftJustify(c.text, c.width, c.lines), c.expected) << "[" << c.text << "]";
  }
  EXPECT_EQ(formatHDbuttonText("Multi-Point", 7), "Multi-   Point    ");
}

}  // namespace
}  // namespace farnolia
