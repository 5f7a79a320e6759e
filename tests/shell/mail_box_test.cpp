#include "shell/mail_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pattern/flat_lines.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

class MailBoxTest : public ::testing::Test {
 protected:
  MailBoxTest() {
    std::filesystem::create_directories(mailSegFilePath().parent_path());
    for (std::int32_t r = 1; r <= 3; ++r) flatLines(r) = {-1, -1, -1, -1, -1, 42};
  }
  static void writeMail(const std::string& text) {
    std::ofstream(mailSegFilePath(), std::ios::binary) << text;
  }
};

TEST_F(MailBoxTest, ReadsFiveNumbersPerRowAfterTheCountLine) {
  writeMail("5\r\n1.5 -0.25 3 4 255\r\n1E-05 .5 -2.5E+3 0 6579300\r\n");
  ASSERT_EQ(mailBox.readMailSegFile(flatLines), 2) << "the rows present count, not the count line";
  EXPECT_EQ(flatLines(1).x1, 1.5);
  EXPECT_EQ(flatLines(1).y1, -0.25);
  EXPECT_EQ(flatLines(1).colour, 255);
  EXPECT_EQ(flatLines(1).length, 42.0f) << "the sixth column is not carried";
  EXPECT_EQ(flatLines(2).x1, 1e-5);
  EXPECT_EQ(flatLines(2).y1, 0.5);
  EXPECT_EQ(flatLines(2).x2, -2500);
  EXPECT_EQ(flatLines(2).colour, 6579300);
  EXPECT_EQ(flatLines(3).x1, -1);
}

TEST_F(MailBoxTest, NoFileReadsNoRows) {
  std::filesystem::remove(mailSegFilePath());
  EXPECT_EQ(mailBox.readMailSegFile(flatLines), 0);
  EXPECT_EQ(flatLines(1).x1, -1);
}

TEST_F(MailBoxTest, ALineThatIsNotFiveNumbersRefusesTheWholeFile) {
  const char* const badRows[] = {"1 2 3 4",       "1 2 3 4 5 6", "1  2 3 4 5", "1 2 3 4 x",
                                 "1,5 2 3 4 5",   "nan 2 3 4 5", "1 2 3 4 1e12", "",
                                 " 1 2 3 4 5"};
  for (const char* bad : badRows) {
    SCOPED_TRACE(std::string("\"") + bad + "\"");
    writeMail(std::string("2\r\n7 7 7 7 7\r\n") + bad + "\r\n");
    dialogs().expectMessage("Invalid Mail File", msgbox::kOk,
                            "Line 3 of the mail segment file is not five numbers. Nothing was "
                            "read.");
    EXPECT_EQ(mailBox.readMailSegFile(flatLines), kMailFileRefused);
    EXPECT_EQ(flatLines(1).x1, -1) << "nothing of the file reaches the table";
    dialogs().verifyAndReset();
  }
}

TEST_F(MailBoxTest, MoreRowsThanTheTableHoldsAreRefused) {
  std::string text = "500000\r\n";
  text.reserve(text.size() + 500000 * 11);
  for (int i = 0; i < 500000; ++i) text += "0 0 0 0 0\r\n";
  writeMail(text);
  dialogs().expectMessage("Invalid Mail File", msgbox::kOk);
  EXPECT_EQ(mailBox.readMailSegFile(flatLines), kMailFileRefused);
  EXPECT_EQ(flatLines(1).x1, -1);
}

}  // namespace
}  // namespace farnolia
