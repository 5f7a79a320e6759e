/*
 * Checks the text header kept with a pattern, first through the functions that build, hash and
 * match it, then through the dialog that fills it in. The plain tests build a header from five
 * fields and read it back by its tags. The dialog tests go through run, which acts on the shown
 * window and hands back the global patternHeaderText. Where a protected header is built directly,
 * the test supplies the random seeds and salts first.
 */
#include "documents/pattern_header.h"

#include <gtest/gtest.h>

#include <QTest>

#include <regex>
#include <string>

#include "documents/tagged_text.h"
#include "tpx_fixture.h"

namespace farnolia {
namespace {

std::string passwordElement(const std::string& header) {
  return xmlClass().Extract(header, "HEADER HEADER1 PASSWORD");
}

TEST(PatternHeader, EmptyFieldsGiveTheShortestHeader) {
  const std::string header = buildPatternHeader({"", "", "", false, ""});
  EXPECT_EQ(header,
            "<HEADER><QTY>1</QTY><HEADER1><TITLE></TITLE><ARTIST></ARTIST><COPYRIGHT></COPYRIGHT>"
            "<PASSWORD></PASSWORD></HEADER1></HEADER>");
  // An empty field keeps both its tags, so 123 characters of tags plus the one digit of QTY make
  // 124.
  EXPECT_EQ(header.size(), 124u);
}

TEST(PatternHeader, FieldsAreStoredAsTyped) {
  const std::string header =
      buildPatternHeader({"<Star>", "Ann & Bo", "line 1\r\nline 2", false, "unused"});
  const xmlClass xml;
  EXPECT_EQ(xml.Extract(header, "HEADER QTY"), "1");
  EXPECT_EQ(xml.Extract(header, "HEADER HEADER1 ARTIST"), "Ann & Bo");
  EXPECT_EQ(xml.Extract(header, "HEADER HEADER1 COPYRIGHT"), "line 1\r\nline 2");
  // This title looks like a tag itself, so it is searched for in the raw text, which also shows
  // that the angle brackets are stored unescaped.
  EXPECT_NE(header.find("<TITLE><Star></TITLE>"), std::string::npos);
  EXPECT_EQ(passwordElement(header), "");
  EXPECT_FALSE(headerIsPasswordProtected(header));
  // With protection off the typed password is dropped, and then even an unrelated one matches.
  EXPECT_TRUE(headerPasswordMatches(header, "anything"));
}

TEST(PatternHeader, APasswordIsKeptOnlyAsASaltedHash) {
  drawSeeds({0.1, 0.2, 0.3});
  // The salt counter lives in the source itself, so nothing dangles once this test is over.
  setHeaderSaltSource([salt = std::uint64_t{1}]() mutable { return salt++; });
  const std::string first = buildPatternHeader({"", "", "", true, "secret"});
  const std::string second = buildPatternHeader({"", "", "", true, "secret"});
  const std::string empty = buildPatternHeader({"", "", "", true, ""});
  for (const std::string* header : {&first, &second, &empty}) {
    const std::string stored = passwordElement(*header);
    EXPECT_TRUE(std::regex_match(stored, std::regex("([0-9.E+-]+:)+[0-9.E+-]+"))) << stored;
    EXPECT_TRUE(headerIsPasswordProtected(*header));
    // Scrambling can be undone, so the test looks beneath it: the recovered text must not hold the
    // password either.
    const auto plain = unscrambleText(stored);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->find("secret"), std::string::npos) << "never the password itself";
  }
  EXPECT_NE(passwordElement(first), passwordElement(second)) << "a fresh salt each time";
  EXPECT_TRUE(headerPasswordMatches(first, "secret"));
  EXPECT_TRUE(headerPasswordMatches(second, "secret"));
  EXPECT_FALSE(headerPasswordMatches(first, "Secret"));
  EXPECT_FALSE(headerPasswordMatches(first, ""));
  // An empty password still protects the header: the empty string matches it and another password
  // does not.
  EXPECT_TRUE(headerPasswordMatches(empty, ""));
  EXPECT_FALSE(headerPasswordMatches(empty, "secret"));

  // The part after the colon is no number. A damaged element must leave the header protected and
  // refuse even the right password, not pass for an unprotected one.
  const std::string unreadable = xmlClass().replace(first, "12:abc", "HEADER HEADER1 PASSWORD");
  EXPECT_TRUE(headerIsPasswordProtected(unreadable));
  EXPECT_FALSE(headerPasswordMatches(unreadable, "secret"));
}

TEST(PatternHeader, Sha256GivesTheStandardDigests) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // SHA-256 works in blocks of 64 bytes: 1000 bytes fill 15 of them (960) and leave 40 for a last,
  // padded one. The two shorter inputs need a single block.
  EXPECT_EQ(sha256Hex(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

class PatternHeaderDialogTest : public ::testing::Test {
 protected:
  // Shows the dialog, runs the action on it, and returns the header it left.
  std::string run(const std::function<void(frmPatternHeader&)>& action,
                  const std::string& prefill = "") {
    // The action is registered first because the modal dialog holds up the call below until it
    // closes. Each action therefore has to end by closing the window, or run would not return.
    onModalShown("frmPatternHeader", [action](QWidget& window) {
      action(static_cast<frmPatternHeader&>(window));
    });
    showPatternHeaderDialog(prefill);
    return patternHeaderText;
  }
};

TEST_F(PatternHeaderDialogTest, OpensEmptyWithPasswordProtectionOn) {
  run([](frmPatternHeader& d) {
    EXPECT_EQ(d.windowTitle(), "Pattern Header");
    EXPECT_TRUE(d.txtPatternName->text().isEmpty());
    EXPECT_TRUE(d.txtCopyrightInformation->toPlainText().isEmpty());
    EXPECT_TRUE(d.chkPasswordProtection->isChecked());
    EXPECT_FALSE(d.fraPwControls->isHidden());
    d.chkPasswordProtection->click();
    // isHidden tells whether the frame itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(d.fraPwControls->isHidden());
    d.chkPasswordProtection->click();
    EXPECT_FALSE(d.fraPwControls->isHidden());
    d.cmdCancel->click();
  });
}

TEST_F(PatternHeaderDialogTest, OkBuildsTheHeaderFromTheFields) {
  const std::string header = run([](frmPatternHeader& d) {
    QTest::keyClicks(d.txtPatternName, "Heart");
    QTest::keyClicks(d.txtArtistName, "A. Quilter");
    d.txtCopyrightInformation->setPlainText("line 1\nline 2");
    // Protection starts switched on, so one click turns it off. Without a salted password the
    // header is the same on every build and can be compared as a whole below.
    d.chkPasswordProtection->click();
    d.cmdOK->click();
  });
  EXPECT_EQ(header, buildPatternHeader({"Heart", "A. Quilter", "line 1\r\nline 2", false, ""}));
}

TEST_F(PatternHeaderDialogTest, ThePasswordInTheBoxCountsOnlyWhileProtectionIsOn) {
  struct Row {
    int clicks;  // on Password Protection after typing
    bool protectedHeader;
  };
  // An odd number of clicks leaves protection off, an even number on. The row with two clicks also
  // shows that the typed password survives being switched off and on again.
  for (const Row row : {Row{0, true}, Row{1, false}, Row{2, true}}) {
    const std::string header = run([row](frmPatternHeader& d) {
      QTest::keyClicks(d.txtEditPassword, "secret");
      for (int i = 0; i < row.clicks; ++i) d.chkPasswordProtection->click();
      d.cmdOK->click();
    });
    EXPECT_EQ(headerIsPasswordProtected(header), row.protectedHeader) << row.clicks;
    if (row.protectedHeader) {
      EXPECT_TRUE(headerPasswordMatches(header, "secret"));
    }
  }
}

TEST_F(PatternHeaderDialogTest, CancelAndTheCloseBoxLeaveAborted) {
  // A leftover header is planted before each run, so the aborted mark can only come from the
  // dialog that was just closed.
  patternHeaderText = "earlier header";
  EXPECT_EQ(run([](frmPatternHeader& d) { d.cmdCancel->click(); }), kHeaderAborted);
  patternHeaderText = "earlier header";
  EXPECT_EQ(run([](frmPatternHeader& d) { d.close(); }), kHeaderAborted);
}

TEST_F(PatternHeaderDialogTest, TheCopyrightFieldStartsWithThePrefill) {
  run(
      [](frmPatternHeader& d) {
        EXPECT_EQ(d.txtCopyrightInformation->toPlainText(), "(c) A\n(c) B");
        d.cmdOK->click();
      },
      "(c) A\r\n(c) B");
  // The text box holds plain \n line ends, as seen above; OK turns them back into the \r\n of the
  // prefill.
  EXPECT_EQ(xmlClass().Extract(patternHeaderText, "HEADER HEADER1 COPYRIGHT"), "(c) A\r\n(c) B");
}

}  // namespace
}  // namespace farnolia
