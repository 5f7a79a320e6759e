#include "platform/clock.h"
#include "platform/modal.h"
#include "support/fake_clock.h"

#include <QColorDialog>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace farnolia
