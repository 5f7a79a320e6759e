/*
 * Two things are tested: the scripted dialogs that answer in place of a user, and the Qt backend
 * with its real dialogs. A real dialog blocks its caller until it is closed, so each Qt test first
 * queues an action with whenModalIsUp and then opens the dialog. The action runs inside the
 * dialog's event loop, copies what it needs into the test's locals, and closes it. The checks
 * follow after the call returns.
 */
#include "platform/dialogs.h"
#include "platform/twips_layout.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QImage>
#include <QListView>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace farnolia {
namespace {

// Runs `act` on the modal dialog of type T as soon as it is up.
template <typename T>
void whenModalIsUp(std::function<void(T&)> act) {
  // If no dialog of type T is up when the timer fires, the function queues itself again, so it
  // also waits out a dialog that is slow to appear. `act` is captured by copy because this
  // function has returned long before it runs.
  QTimer::singleShot(0, [act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      act(*dialog);
    } else {
      whenModalIsUp<T>(act);
    }
  });
}

TEST(ScriptedDialogsTest, UnexpectedQuestionsFailTheTestWithWhatWasAsked) {
  int answer = 0;
  // The macro expects the failure and swallows it, so the test passes only if the question was
  // reported. Style 35 has Yes, No and Cancel, which makes Yes the first button.
  EXPECT_NONFATAL_FAILURE(answer = showMessageBox("Do you wish to save?", 35, "Save Reminder"),
                          "title \"Save Reminder\", prompt \"Do you wish to save?\"");
  EXPECT_EQ(answer, msgbox::kYes) << "the first button answers";

  // Starts with text, so the empty result must come from the dialog call; the colour below starts
  // at 5 for the same reason.
  std::string path = "unchanged";
  EXPECT_NONFATAL_FAILURE(path = openFileDialog({"Read Quilt", "/q", "Q (*.qlt)|*.qlt", ""}),
                          "Unexpected open dialog: title \"Read Quilt\"");
  EXPECT_EQ(path, "");

  std::optional<RgbColor> color = 5;
  EXPECT_NONFATAL_FAILURE(color = chooseColor(0xFF), "Unexpected colour dialog");
  EXPECT_FALSE(color.has_value());
}

TEST(ScriptedDialogsTest, UnusedExpectationsFailTheTest) {
  dialogs().expectMessage("Never Asked", msgbox::kOk).expectSaveFile("/x.qlt", "Save Quilt");
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    // Reports one failure for each unused expectation. They go into `failures` only while the
    // reporter lives, so the block ends before the checks, which then count for this test again.
    dialogs().verifyAndReset();
  }
  ASSERT_EQ(failures.size(), 2);
  EXPECT_THAT(failures.GetTestPartResult(0).message(), ::testing::HasSubstr("\"Never Asked\""));
  EXPECT_THAT(failures.GetTestPartResult(1).message(), ::testing::HasSubstr("save dialog"));
  // The leftovers are dropped as well as reported, so they cannot fail the next test.
  EXPECT_EQ(dialogs().pendingExpectations(), 0u);
}

TEST(ScriptedDialogsTest, AnswersComeFromTheMatchingExpectationAndEveryQuestionIsRecorded) {
  // An expectation is matched by title and, where given, by prompt, not by its place in the list:
  // b.tpf is asked about first and gets Yes, though a.tpf's No was queued earlier.
  dialogs()
      .expectMessage("Overflow", msgbox::kOk)
      .expectMessage("Delete Pattern", msgbox::kNo, "Do you want to delete a.tpf?")
      .expectMessage("Delete Pattern", msgbox::kYes, "Do you want to delete b.tpf?")
      .expectSaveFile("/home/q/new.qlt", "Save Quilt")
      .expectOpenFile("")
      .expectColor(0x123456);

  EXPECT_EQ(showMessageBox("Do you want to delete b.tpf?", 36, "Delete Pattern"), msgbox::kYes);
  EXPECT_EQ(showMessageBox("Do you want to delete a.tpf?", 36, "Delete Pattern"), msgbox::kNo);
  EXPECT_EQ(showMessageBox("limit", 64, "Overflow"), msgbox::kOk);
  EXPECT_EQ(saveFileDialog({"Save Quilt", "/home/q", "Q|*.qlt", ""}), "/home/q/new.qlt");
  EXPECT_EQ(openFileDialog({"File Open", "/p", "P|*.tpf", ""}), "");
  EXPECT_EQ(chooseColor(0), std::optional<RgbColor>(0x123456));

  const auto& asked = dialogs().asked();
  ASSERT_EQ(asked.size(), 6u);
  // Holds the titles of message boxes only, in the order asked, so three of the six questions
  // appear.
  EXPECT_EQ(dialogs().messageTitles(),
            (std::vector<std::string>{"Delete Pattern", "Delete Pattern", "Overflow"}));
  EXPECT_EQ(asked[0].prompt, "Do you want to delete b.tpf?");
  EXPECT_EQ(asked[2].style, 64);
  EXPECT_EQ(asked[3].kind, QuestionKind::SaveFile);
  EXPECT_EQ(asked[3].request.initialFolder, "/home/q");
  EXPECT_EQ(asked[4].kind, QuestionKind::OpenFile);
}

std::set<QMessageBox::StandardButton> buttonsOf(QMessageBox& box) {
  // A set, so the order in which the platform lays out the buttons does not matter.
  std::set<QMessageBox::StandardButton> buttons;
  for (QAbstractButton* b : box.buttons()) buttons.insert(box.standardButton(b));
  return buttons;
}

TEST(QtDialogsTest, MessageBoxStylesShowTheirButtonsAndAnswerWithTheButtonNumbers) {
  using B = QMessageBox;
  struct Row {
    int style;
    std::set<B::StandardButton> buttons;
    B::StandardButton defaultButton;
    B::Icon icon;
    B::StandardButton press;
    int answer;
  };
  // A style is a sum of button group, icon and default button. 2 + 16 + 512 is Abort, Retry and
  // Ignore with the critical icon and the third button as default; 36 + 256 is Yes and No with the
  // question icon and the second as default. The answer depends on the button pressed, not on its
  // position: Cancel gives 2 both beside OK and beside Yes and No.
  const Row rows[] = {
      {0, {B::Ok}, B::Ok, B::NoIcon, B::Ok, 1},
      {64, {B::Ok}, B::Ok, B::Information, B::Ok, 1},
      {1 + 48, {B::Ok, B::Cancel}, B::Ok, B::Warning, B::Cancel, 2},
      {2 + 16 + 512, {B::Abort, B::Retry, B::Ignore}, B::Ignore, B::Critical, B::Abort, 3},
      {5, {B::Retry, B::Cancel}, B::Retry, B::NoIcon, B::Retry, 4},
      {2, {B::Abort, B::Retry, B::Ignore}, B::Abort, B::NoIcon, B::Ignore, 5},
      {36, {B::Yes, B::No}, B::Yes, B::Question, B::Yes, 6},
      {36 + 256, {B::Yes, B::No}, B::No, B::Question, B::No, 7},
      {35, {B::Yes, B::No, B::Cancel}, B::Yes, B::Question, B::Cancel, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "style " << row.style);
    std::set<B::StandardButton> shown;
    B::StandardButton shownDefault = B::NoButton;
    B::Icon shownIcon = B::NoIcon;
    QString shownTitle, shownText;
    whenModalIsUp<QMessageBox>([&](QMessageBox& box) {
      shown = buttonsOf(box);
      shownDefault = box.standardButton(box.defaultButton());
      shownIcon = box.icon();
      shownTitle = box.windowTitle();
      shownText = box.text();
      // The click closes the box and lets messageBox return, so everything has to be read from it
      // before this.
      box.button(row.press)->click();
    });
    EXPECT_EQ(qtDialogBackend().messageBox("The prompt", row.style, "The title"), row.answer);
    EXPECT_EQ(shown, row.buttons);
    EXPECT_EQ(shownDefault, row.defaultButton);
    EXPECT_EQ(shownIcon, row.icon);
    EXPECT_EQ(shownTitle, "The title");
    EXPECT_EQ(shownText, "The prompt");
  }
}

TEST(QtDialogsTest, AMessageBoxIsWideEnoughForItsTitle) {
  // Much longer than the prompt, so a box sized for its text alone would cut the title off.
  const std::string title = "No browser could open https://example.org/quilting/updates";
  int shownWidth = 0;
  whenModalIsUp<QMessageBox>([&](QMessageBox& box) {
    shownWidth = box.width();
    box.button(QMessageBox::Ok)->click();
  });
  qtDialogBackend().messageBox("Internet Access Error", msgbox::kOkOnly, title);
  EXPECT_GE(shownWidth, titleBarWidth(QString::fromStdString(title)));
}

TEST(QtDialogsTest, FiltersBecomeQtNameFilters) {
  // The filter alternates labels and patterns. Semicolons between patterns become spaces, a label
  // without its patterns gets them in brackets, and pairs are joined with ";;". An empty label at
  // the front is skipped.
  const std::pair<std::string, std::string> rows[] = {
      {"Torvane Pattern File (*.tpf)|*.tpf", "Torvane Pattern File (*.tpf)"},
      {"Pattern Files|*.bmp;*.tpf", "Pattern Files (*.bmp *.tpf)"},
      {"Pictures (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg", "Pictures (*.bmp *.jpg *.jpeg)"},
      {"|XY (*.xy)|*.xy", "XY (*.xy)"},
      {"A|*.a|B|*.b", "A (*.a);;B (*.b)"},
      {"Nameless (*.)|*.", "Nameless (*.)"},
  };
  for (const auto& [filter, expected] : rows) {
    EXPECT_EQ(toQtNameFilters(filter), expected) << filter;
  }
}

TEST(QtDialogsTest, FileDialogsReturnTheChosenPathOrEmptyWhenCancelled) {
  TempFolder folder;
  const auto existing = folder.write("old.qlt", "x");
  // The last field is the suggested name, so accepting the save dialog untouched returns old.qlt
  // in this folder.
  const FileDialogRequest request{"Save Quilt", folder.path().string(),
                                  "Farnolia QuiltFile (*.qlt)|*.qlt", "old.qlt"};

  // An existing name is returned without an overwrite question: the caller asks that.
  QString title;
  whenModalIsUp<QFileDialog>([&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept is protected
  });
  EXPECT_EQ(qtDialogBackend().saveFile(request), existing.string());
  EXPECT_EQ(title, "Save Quilt");

  whenModalIsUp<QFileDialog>([&](QFileDialog& dialog) {
    // This request suggests no name, so a file has to be selected before accepting.
    dialog.selectFile(QString::fromStdString(existing.string()));
    static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept is protected
  });
  EXPECT_EQ(qtDialogBackend().openFile({"Read Quilt", folder.path().string(), "", ""}),
            existing.string());

  whenModalIsUp<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(qtDialogBackend().openFile(request), "");
}

// Waits for the dialog's folder model, which reads the folder on a thread of its own.
QModelIndex waitForFile(QListView& list, const QString& path) {
  auto* model = qobject_cast<QFileSystemModel*>(list.model());
  if (model == nullptr) return {};
  // Up to 500 tries of 10 ms, about five seconds. The index alone is not enough: the folder must
  // also have rows, which shows that its contents have arrived.
  for (int tries = 0; tries < 500; ++tries) {
    const QModelIndex index = model->index(path);
    if (index.isValid() && model->rowCount(index.parent()) > 0) return index;
    // Processes events while waiting, which the model needs to take in what its thread has read.
    QTest::qWait(10);
  }
  return {};
}

TEST(QtDialogsTest, ADialogForPicturesShowsThemAsLargeIcons) {
  TempFolder folder;
  // One plain colour, so a red pixel in the middle of the icon shows that the picture itself is
  // displayed and not a general file icon.
  QImage red(90, 90, QImage::Format_RGB32);
  red.fill(Qt::red);
  const QString thumbnail = QString::fromStdString((folder / "Rose.tpf.bmp").string());
  ASSERT_TRUE(red.save(thumbnail, "BMP"));

  QColor centre;
  bool iconView = false;
  whenModalIsUp<QFileDialog>([&](QFileDialog& dialog) {
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    iconView = list->viewMode() == QListView::IconMode;
    const QModelIndex index = waitForFile(*list, thumbnail);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // The middle of the 72 by 72 icon, clear of any border or margin.
    centre = icon.pixmap(72, 72).toImage().pixelColor(36, 36);
    dialog.reject();
  });
  EXPECT_EQ(qtDialogBackend().openFile({"Read Pattern", folder.path().string(),
                                        "Pattern Files|*.bmp", ""}),
            "");
  EXPECT_TRUE(iconView);
  EXPECT_EQ(centre, QColor(Qt::red));
}

TEST(QtDialogsTest, ColourDialogStartsFromTheGivenColourAndReturnsTheChosenOne) {
  QColor initial;
  whenModalIsUp<QColorDialog>([&](QColorDialog& dialog) {
    initial = dialog.currentColor();
    dialog.setCurrentColor(QColor(10, 20, 30));
    dialog.accept();
  });
  // Red is in the lowest byte, then green, then blue. The chosen (10, 20, 30) comes back as 10 +
  // 5120 + 1966080 = 1971210, and the given 0x0080FF must open as red 255, green 128, blue 0.
  EXPECT_EQ(qtDialogBackend().chooseColor(0x0080FF),
            std::optional<RgbColor>(10 | 20 << 8 | 30 << 16));
  EXPECT_EQ(initial, QColor(255, 128, 0));

  whenModalIsUp<QColorDialog>([](QColorDialog& dialog) { dialog.reject(); });
  // Cancelling gives no value at all, which keeps it apart from choosing black, whose value is 0.
  EXPECT_EQ(qtDialogBackend().chooseColor(0), std::nullopt);
}

}  // namespace
}  // namespace farnolia
