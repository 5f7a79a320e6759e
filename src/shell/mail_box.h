#pragma once

// The hand-over record between the working areas and the mail segment file that carries flat
// lines with it: supt/mailBoxData under the program folder, a count line and then one line per
// row, "x1 y1 x2 y2 colour" separated by single blanks, numbers written with '.'.

#include <cstdint>
#include <filesystem>
#include <string>

namespace farnolia {

class FlatLineTable;

// What readMailSegFile answers for a file it refused.
inline constexpr std::int32_t kMailFileRefused = -1;

class MailBox {
 public:
  std::string tu;
  std::string from;
  std::string message;
  std::string attachment;

  // Reads the mail segment file into rows 1.. of the table (x1, y1, x2, y2, colour; the other
  // column keeps its value) and returns the number of rows read; 0 when there is no file. A file
  // with a row that is not five numbers, or with more rows than the table may hold, is refused
  // with a message: the table is left as it was and the answer is kMailFileRefused.
  std::int32_t readMailSegFile(FlatLineTable& table);
};

extern MailBox mailBox;

std::filesystem::path mailSegFilePath();

}  // namespace farnolia
