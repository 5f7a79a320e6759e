#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "support/fake_clock.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace farnolia {
namespace {

using ModalTest = FakeClockTest;

TEST_F(ModalTest, ShowModalWaitsForTheWindowWhileTimersKeepRunning) {
  Timer keyPoll;
  int polls = 0;
  keyPoll.setInterval(250);
  keyPoll.onTick([&] { ++polls; });
  keyPoll.setEnabled(true);

  QDialog window;
  window.setObjectName("frmKestrava");
  bool wasModal = false;
  onModalShown("frmKestrava", [&](QWidget& shown) {
    wasModal = shown.isVisible() && shown.isModal();
    while (polls < 2) pumpEvents();
    shown.close();
  });

  showModal(window);
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(polls, 2);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.isModal()) << "the window may be shown modelessly later";
}

TEST_F(ModalTest, ResultIsTheDialogsResultAndHooksMatchTheClassNameToo) {
  QColorDialog accepted;
  onModalShown("QColorDialog", [](QWidget& shown) { static_cast<QDialog&>(shown).accept(); });
  EXPECT_EQ(showModal(accepted), QDialog::Accepted);

  QDialog rejected;
  rejected.setObjectName("frmNumberEntry");
  onModalShown("frmNumberEntry", [](QWidget& shown) { static_cast<QDialog&>(shown).reject(); });
  EXPECT_EQ(showModal(rejected), QDialog::Rejected);

  QWidget plainWindow;
  plainWindow.setObjectName("frmAbout");
  onModalShown("frmAbout", [](QWidget& shown) { shown.close(); });
  EXPECT_EQ(showModal(plainWindow), 0);
}

TEST_F(ModalTest, AWindowNoHookHandlesFailsTheTestAndIsClosed) {
  QDialog window;
  window.setObjectName("frmLintavo");
  EXPECT_NONFATAL_FAILURE(showModal(window), "frmLintavo");
  EXPECT_FALSE(window.isVisible());

  onModalShown("frmLintavo", [](QWidget&) {});
  EXPECT_NONFATAL_FAILURE(showModal(window), "still open after its hook");
  EXPECT_FALSE(window.isVisible());
}

TEST(ModalEventLoopTest, WithoutHooksTheCallerWaitsUntilTheWindowCloses) {
  const UnhandledModalHandler testHandler = unhandledModalHandler();
  setUnhandledModalHandler({});

  QDialog window;
  int ticksWhileOpen = 0;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (++ticksWhileOpen == 3) window.accept();
  });
  ticker.start();
  const int result = showModal(window);
  ticker.stop();

  setUnhandledModalHandler(testHandler);
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(ticksWhileOpen, 3);
}

// A top-level window with one button that counts its clicks.
struct ButtonWindow {
  ButtonWindow() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    window.resize(160, 80);
  }
  // Clicks the button the way a real click comes, through the window system, where Qt's
  // modal check applies; true when the click reached it.
  bool clickLands() {
    const int before = clicks;
    const QPoint at = button->mapTo(&window, button->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    return clicks == before + 1;
  }
  QWidget window;
  QPushButton* button = new QPushButton("Key", &window);
  int clicks = 0;
};

std::unique_ptr<QMessageBox> messageBox(QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Information, "Sewing Stopped",
                                           "Stopped at stitch 40 of 80", QMessageBox::Ok, parent);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

// The simulated front panel and the help viewer stay usable while the machine window is modal,
// whatever comes and goes over it: messages destroyed or kept, owned by the machine window or by
// no window, one over another, the machine window itself closed and opened again. After each
// step a click on the usable window lands, and one on an ordinary window lands only while no
// window is modal: Qt's own check decides.
TEST(KeepUsableOverModalWindows, ClicksLandWhateverModalWindowComesAndGoes) {
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  ButtonWindow usable;
  ButtonWindow ordinary;
  keepUsableOverModalWindows(usable.window);
  usable.window.show();
  ordinary.window.show();
  QDialog machineWindow;
  machineWindow.setWindowModality(Qt::ApplicationModal);
  std::unique_ptr<QMessageBox> box;
  std::unique_ptr<QMessageBox> inner;
  const std::vector<Step> steps = {
      {"machine window shown", [&] { machineWindow.show(); }},
      {"its message shown", [&] { (box = messageBox(&machineWindow))->show(); }},
      {"its message hidden", [&] { box->hide(); }},
      {"its message destroyed", [&] { box.reset(); }},
      {"a message of no window shown", [&] { (box = messageBox(nullptr))->show(); }},
      {"that message hidden and kept", [&] { box->hide(); }},
      {"that message shown again", [&] { box->show(); }},
      {"a message over it", [&] { (inner = messageBox(box.get()))->show(); }},
      {"the message over it destroyed", [&] { inner.reset(); }},
      {"the first message destroyed", [&] { box.reset(); }},
      {"machine window closed", [&] { machineWindow.hide(); }},
      {"machine window opened again", [&] { machineWindow.show(); }},
      {"a message shown", [&] { (box = messageBox(&machineWindow))->show(); }},
      {"machine window closed under it", [&] { machineWindow.hide(); }},
      {"the message destroyed", [&] { box.reset(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    QApplication::processEvents();
    EXPECT_TRUE(usable.clickLands());
    EXPECT_EQ(ordinary.clickLands(), QApplication::activeModalWidget() == nullptr);
  }
}

// A message asked while the usable window is the active one (a key of the panel was the last
// thing clicked) belongs to the machine window, not to the panel: the panel stays usable while
// it is up and after it has gone.
TEST(KeepUsableOverModalWindows, AMessageAskedFromTheUsableWindowBelongsToTheModalWindow) {
  ButtonWindow usable;
  keepUsableOverModalWindows(usable.window);
  usable.window.show();
  QDialog machineWindow;
  machineWindow.setWindowModality(Qt::ApplicationModal);
  machineWindow.show();
  QApplication::processEvents();
  for (const bool machineWindowModal : {true, false}) {
    SCOPED_TRACE(machineWindowModal ? "machine window modal" : "nothing modal");
    if (!machineWindowModal) machineWindow.hide();
    usable.window.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &usable.window);
    EXPECT_EQ(newDialogOwner(), machineWindowModal ? &machineWindow : nullptr);

    setDialogBackend(&qtDialogBackend());
    QWidget* owner = &usable.window;
    bool landedWhileUp = false;
    QTimer::singleShot(0, [&] {
      auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(shown, nullptr);
      owner = shown->parentWidget();
      landedWhileUp = usable.clickLands();
      shown->button(QMessageBox::Ok)->click();
    });
    const int answer = showMessageBox("Give up that sewing?", msgbox::kOkOnly, "Sewing Stopped");
    setDialogBackend(&dialogs());
    EXPECT_EQ(answer, msgbox::kOk);
    EXPECT_EQ(owner, machineWindowModal ? &machineWindow : nullptr);
    EXPECT_TRUE(landedWhileUp);
    EXPECT_TRUE(usable.clickLands());
  }
}

}  // namespace
}  // namespace farnolia
