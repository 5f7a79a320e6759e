/*
 * Tests how a typed number is checked against a request and how the answer gets back to the
 * caller. The first tests fill the global numberEntryRequest and call the check directly, while
 * the later ones go through askNumber, which opens the modal window that a hook then operates.
 * Each refusal is a message box that has to be announced to the scripted dialogs beforehand.
 */
#include "shell/frm_number_entry.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <string>

#include "pattern/helpers.h"
#include "platform/modal.h"
#include "platform/twips_layout.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

TEST(NumberEntryTest, WholeNumbersFromOneToTen) {
  struct Row {
    const char* text;
    const char* refusal;  // null: accepted
  };
  // Each refusal has its own wording, so the rows also fix which check speaks. Spaces around a
  // number are ignored, 1e1 counts as the whole number 10, and the upper limit itself is accepted.
  // 1e999 has the form of a number but is too large for a double.
  const Row rows[] = {
      {"0", "This is lower than the minimum limit. Please re-enter the number"},
      {"11", "This is higher than the maximum limit. Please re-enter the number"},
      {"2.5", "This number must be an integer. Please re-enter the number"},
      {"1e999", "This is an invalid entry. Please re-enter the number"},
      {"7", nullptr},
      {" 10 ", nullptr},
      {"1e1", nullptr},
  };
  // The limits are 1 and 10, and the 1 after the default of 5 asks for whole numbers; the next
  // test passes 0 there and fractions are accepted.
  numberEntryRequest = {std::nullopt, 1, 10, 5, 1, ""};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    if (row.refusal) dialogs().expectMessage("Invalid Entry", msgbox::kOk, row.refusal);
    EXPECT_EQ(validateNumberEntry(row.text), row.refusal == nullptr);
    dialogs().verifyAndReset();
  }
}

TEST(NumberEntryTest, OnlyATextThatIsWhollyANumberIsTaken) {
  const char* const notNumbers[] = {"12abc", "abc", "", "1e", "2 3", "3,5,1", "a,5"};
  const char* const numbers[] = {"3.5", ".5", "0.25", "2.5E+1", "1e-1", "-.5"};
  // The lower limit of -1 lets "-.5" through. "-2,25" would lie below it if read as a number, yet
  // the message is about the comma, so the form of the text is judged before the limits.
  numberEntryRequest = {std::nullopt, -1, 100, 5, 0, ""};
  for (const char* text : notNumbers) {
    SCOPED_TRACE(text);
    dialogs().expectMessage("Invalid Entry", msgbox::kOk,
                            "This is not a number. Please re-enter the number");
    EXPECT_FALSE(validateNumberEntry(text));
    dialogs().verifyAndReset();
  }
  for (const char* text : numbers) EXPECT_TRUE(validateNumberEntry(text)) << text;
  // A decimal comma is named as what it is.
  for (const char* text : {"3,5", ",5", "-2,25"}) {
    SCOPED_TRACE(text);
    dialogs().expectMessage("Invalid Entry", msgbox::kOk,
                            "The decimal mark is a point (3.5, not 3,5). Please re-enter the number");
    EXPECT_FALSE(validateNumberEntry(text));
    dialogs().verifyAndReset();
  }
}

TEST(NumberEntryTest, TheBoxIsWideEnoughForItsTitle) {
  // An empty field name and a long one give the shortest and the longest title, so the width has
  // to follow the title.
  for (const char* field : {"", "Stitches per inch of the quilting border"}) {
    numberEntryRequest = {std::nullopt, 1, 10, 5, 1, field};
    frmNumberEntry window;
    window.show();
    EXPECT_GE(window.width(), titleBarWidth(window.windowTitle())) << field;
  }
}

TEST(NumberEntryTest, AskNumberGetsTheAcceptedNumberOrTheDefaultAfterCancel) {
  installNumberEntryWindow();
  struct Row {
    std::optional<const char*> typed;  // none: Cancel
    double result;
  };
  // Both passes start with the default of 4 in the field. Return hands back the typed 3.25,
  // allowed because the last argument of askNumber is 0, and Cancel hands back the 4.
  for (const Row& row : {Row{"3.25", 3.25}, Row{std::nullopt, 4}}) {
    onModalShown("frmNumberEntry", [&row](QWidget& window) {
      auto& entry = static_cast<frmNumberEntry&>(window);
      EXPECT_EQ(entry.txtNumber->text().toStdString(), "4");
      if (row.typed) {
        entry.txtNumber->setText(*row.typed);
        QTest::keyClick(entry.txtNumber, Qt::Key_Return);
      } else {
        entry.btnCancel->click();
      }
    });
    EXPECT_EQ(askNumber(4, 1, 10, 0), row.result);
    // The hook refers to this pass's row, so it is removed before the next pass sets its own.
    clearModalHooks();
  }
  showNumberEntryWindow = nullptr;
}

TEST(NumberEntryTest, ARefusedEntryKeepsTheWindowOpen) {
  installNumberEntryWindow();
  // Both attempts happen in one showing of the window: 99 is above 10 and must leave it open, then
  // 9 closes it and becomes the result.
  onModalShown("frmNumberEntry", [](QWidget& window) {
    auto& entry = static_cast<frmNumberEntry&>(window);
    entry.txtNumber->setText("99");
    entry.btnOK->click();
    EXPECT_TRUE(entry.isVisible());
    entry.txtNumber->setText("9");
    entry.btnOK->click();
  });
  dialogs().expectMessage("Invalid Entry", msgbox::kOk);
  EXPECT_EQ(askNumber(4, 1, 10, 1), 9);
  showNumberEntryWindow = nullptr;
}

}  // namespace
}  // namespace farnolia
