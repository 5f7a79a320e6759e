#include "platform/safe_application.h"
#include "support/scripted_dialogs.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace farnolia {
namespace {

// Handlers that throw, reached from the event loop: a timer, a queued call and a button's
// clicked slot. Each is reported once and the process goes on.
TEST(SafeApplicationTest, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn) {
  ASSERT_NE(dynamic_cast<SafeApplication*>(QCoreApplication::instance()), nullptr);
  QPushButton button("Throw");
  int handled = 0;
  QObject::connect(&button, &QPushButton::clicked, [&handled] {
    ++handled;
    throw std::runtime_error("the click went wrong");
  });
  button.show();
  for (int i = 0; i < 3; ++i) dialogs().expectMessage(kUnexpectedErrorTitle, msgbox::kOk);

  QTimer::singleShot(0, [] { throw std::runtime_error("the timer went wrong"); });
  QCoreApplication::processEvents();
  QMetaObject::invokeMethod(
      &button, [] { throw std::logic_error("the queued call went wrong"); },
      Qt::QueuedConnection);
  QCoreApplication::processEvents();
  QMetaObject::invokeMethod(&button, &QPushButton::click, Qt::QueuedConnection);
  QCoreApplication::processEvents();

  EXPECT_EQ(handled, 1);
  const auto& asked = dialogs().asked();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_NE(asked[0].prompt.find("the timer went wrong"), std::string::npos);
  EXPECT_NE(asked[1].prompt.find("the queued call went wrong"), std::string::npos);
  EXPECT_NE(asked[2].prompt.find("the click went wrong"), std::string::npos);
  // The loop still serves events after the faults.
  bool later = false;
  QTimer::singleShot(0, [&later] { later = true; });
  QCoreApplication::processEvents();
  EXPECT_TRUE(later);
}

}  // namespace
}  // namespace farnolia
