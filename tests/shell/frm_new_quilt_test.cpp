/*
 * Checks the quilt set-up at two levels: the form's arithmetic on plain text fields, and the
 * window that edits the same values through typing, spin arrows and buttons. The fixture builds a
 * quilt of 5 by 5 blocks of size 8, so 40 by 40, and loads it into the form; most expected values
 * derive from those numbers. Tests that open the window also prepare the document files and undo
 * stacks before constructing it.
 */
#include "shell/frm_new_quilt.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <string>

#include "documents/document_startup.h"
#include "documents/undo_snapshots.h"
#include "pattern/helpers.h"
#include "platform/modal.h"
#include "shell/frm_number_entry.h"
#include "quilt/quilt.h"
#include "quilt/quilt_setup.h"
#include "support/test_support.h"
#include "support/work_folders_fixture.h"

namespace farnolia {
namespace {

class NewQuiltTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the quilt is built, and the form is loaded last, because it takes its values from
    // the finished quilt.
    defaultQuiltRows = 5;
    initQuiltEditor();
    setupQuilt(0);
    loadQuiltSetupForm(form);
  }
  void TearDown() override { forgetWorkFolders(); }
  std::string field(int f) const { return form.fields[f]; }

  QuiltSetupForm form;
};

TEST_F(NewQuiltTest, OpensOnTheDefaultQuiltInQuiltSizing) {
  EXPECT_FALSE(form.blockSizing);
  // The empty first entry lets the field constants index the list directly.
  const char* expected[] = {"", "5", "5", "8", "8", "40", "40"};
  for (int f = kFieldRows; f <= kFieldQuiltWidth; ++f) EXPECT_EQ(field(f), expected[f]) << f;
}

TEST_F(NewQuiltTest, RecalculationKeepsTheSixValuesConsistent) {
  // The field that is typed into and the field that is checked can differ: some rows look at a
  // value derived from the change, others at whether the typed text itself was put back.
  struct Row {
    bool blockSizing;
    int changedField;
    const char* typed;
    int shownField;
    const char* shown;
  };
  // With quilt sizing the quilt's size holds and the blocks follow: 6 rows in a height of 40 give
  // 40 / 6 = 6.667. With block sizing the block's size holds and the quilt follows: 20 rows of 8
  // give 160, and a block height of 2.5e1 over 5 rows gives 125. A refused value leaves the
  // related fields at their earlier values too.
  const Row rows[] = {
      {false, kFieldRows, "6", kFieldBlockHeight, "6.667"},
      {false, kFieldQuiltWidth, "50", kFieldBlockWidth, "10"},
      {false, kFieldQuiltHeight, "200", kFieldQuiltHeight, "40"},  // beyond QMAX goes back
      {true, kFieldRows, "22", kFieldRows, "5"},                   // 22 x 8 = 176 > 168
      {true, kFieldRows, "20", kFieldQuiltHeight, "160"},
      {true, kFieldBlockWidth, "40", kFieldBlockWidth, "8"},        // 5 x 40 = 200 > 168
      // Values that would divide by zero or make no quilt go back to the last accepted ones.
      {false, kFieldRows, "0", kFieldRows, "5"},
      {false, kFieldColumns, "abc", kFieldBlockWidth, "8"},
      {false, kFieldQuiltHeight, "0", kFieldBlockHeight, "8"},
      {true, kFieldBlockHeight, "0", kFieldQuiltHeight, "40"},
      {false, kFieldRows, "", kFieldRows, "5"},
      // Values beyond what the form holds: rows and columns 1..50, sizes above 0 as shown.
      {false, kFieldRows, "1e40", kFieldRows, "5"},
      {false, kFieldRows, "99999999999", kFieldRows, "5"},
      {false, kFieldColumns, "51", kFieldColumns, "5"},
      {false, kFieldColumns, "50", kFieldBlockWidth, "0.8"},
      {false, kFieldColumns, "3,5", kFieldColumns, "5"},
      {false, kFieldQuiltWidth, "1e40", kFieldQuiltWidth, "40"},
      {false, kFieldQuiltWidth, "1e-40", kFieldBlockWidth, "8"},
      {false, kFieldQuiltWidth, "0.002", kFieldQuiltWidth, "40"},  // 0.0004 per block shows 0
      {true, kFieldBlockWidth, "1e-40", kFieldBlockWidth, "8"},
      {true, kFieldBlockHeight, "1e40", kFieldQuiltHeight, "40"},
      {true, kFieldBlockHeight, "2.5e1", kFieldQuiltHeight, "125"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.changedField) + " <- \"" + row.typed + "\"");
    // Loaded afresh for each row, so that a value accepted in one row is not the starting point of
    // the next. The sizing mode and the typed text go in afterwards, as loading fills the form.
    loadQuiltSetupForm(form);
    form.blockSizing = row.blockSizing;
    form.fields[row.changedField] = row.typed;
    recalculateQuiltSetup(form, quiltSetupKindOf(row.changedField), 0);
    EXPECT_EQ(field(row.shownField), row.shown);
  }
}

TEST_F(NewQuiltTest, PastedValuesTheFormCannotHoldGoBackInTheWindow) {
  initDocumentFiles();
  initUndoStacks();
  frmQuiltSetup window;
  // setText changes the field without a key press, as a paste does, so the value has to be caught
  // by the change itself and not by the number entry. Although 1e-40 is above zero, it goes back
  // as well.
  window.txtRows->setText("1e40");
  window.txtQuiltWidth->setText("1e-40");
  EXPECT_EQ(window.txtRows->text().toStdString(), "5");
  EXPECT_EQ(window.txtQuiltWidth->text().toStdString(), "40");
  EXPECT_EQ(window.txtBlockWidth->text().toStdString(), "8");
}

// The keyboard alone gets out: Escape closes the number entry, focus comes back to the field
// without asking again, and a second Escape closes the dialog.
TEST_F(NewQuiltTest, EscapeLeavesTheNumberEntryAndTheDialog) {
  initDocumentFiles();
  initUndoStacks();
  installNumberEntryWindow();
  int shown = 0;
  // The hook runs while the number entry is open on top of the dialog. Counting its runs is what
  // later shows that returning focus did not open it again.
  onModalShown("frmNumberEntry", [&shown](QWidget& window) {
    ++shown;
    auto& entry = static_cast<frmNumberEntry&>(window);
    EXPECT_EQ(entry.windowTitle().toStdString(), "Enter Number - Columns");
    EXPECT_EQ(entry.lblField->text().toStdString(), "Columns");
    QTest::keyClick(entry.txtNumber, Qt::Key_Escape);
  });
  frmQuiltSetup window;
  window.show();
  window.txtColumns->setFocus();
  // The key opens the number entry instead of typing into the field, so after Escape there the
  // field still holds 5, not 7.
  QTest::keyClick(window.txtColumns, Qt::Key_7);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(window.txtColumns->text().toStdString(), "5");
  // Tab and Shift must not bring the number entry back, and Escape comes last because it closes
  // the dialog.
  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Shift, Qt::Key_Escape}) {
    QTest::keyClick(window.txtColumns, key);
  }
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(window.isVisible());
  // The opener is a global, so it is cleared to keep the number entry out of later tests.
  showNumberEntryWindow = nullptr;
}

TEST_F(NewQuiltTest, SpinArrowsStayWithinTheirLimits) {
  struct Row {
    int field;
    const char* before;
    float step;
    const char* after;
  };
  // A step past a limit lands on the limit: 160 + 10 would be 170 and stops at 168, and 0.5 - 1
  // would be negative and becomes 1. The last row checks that a step of 0.1f, which has no exact
  // binary form, still shows as 40.1.
  const Row rows[] = {
      {kFieldBlockHeight, "160", 10, "168"}, {kFieldBlockHeight, "0.5", -1, "1"},
      {kFieldRows, "40", 1, "40"},           {kFieldColumns, "1", -1, "1"},
      {kFieldQuiltWidth, "40", 0.1f, "40.1"},
  };
  for (const Row& row : rows) {
    form.fields[row.field] = row.before;
    EXPECT_EQ(spinQuiltSetupField(form, row.field, row.step), row.after) << row.before;
  }
}

TEST_F(NewQuiltTest, OkBuildsTheQuiltAndCancelStepsBack) {
  initDocumentFiles();
  initUndoStacks();
  writeQuiltUndo();  // as start-up leaves it
  {
    frmQuiltSetup window;
    // Block sizing keeps the block height at 8, so one more row makes the quilt 6 x 8 = 48 high.
    // With quilt sizing the height would have stayed at 40.
    window.optBlock->click();
    window.scrRows.up->click();
    EXPECT_EQ(window.txtQuiltHeight->text().toStdString(), "48");
    window.btnBlockSetupOK->click();
  }
  EXPECT_EQ(theQuilt.Rows, 6);
  {
    frmQuiltSetup window;
    window.scrColumns.down->click();
    // Apply changes the quilt while the window stays open, and Cancel has to take that change
    // back. It returns to the 6 rows and 5 columns accepted by the first window, not to the quilt
    // from start-up.
    window.btnApply->click();
    EXPECT_EQ(theQuilt.Columns, 4);
    window.btnBlockSetupCancel->click();
  }
  EXPECT_EQ(theQuilt.Columns, 5);
  EXPECT_EQ(theQuilt.Rows, 6) << "Cancel returns to the accepted layout";
  // A single undo reaches the 5 rows from before the first OK, so the applied and cancelled change
  // has left no step of its own in between.
  undoQuiltStep();
  EXPECT_EQ(theQuilt.Rows, 5) << "the accepted layout can be undone";
}

}  // namespace
}  // namespace farnolia
