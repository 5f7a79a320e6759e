// The main of every test program: offscreen windows, a fresh program folder for the process,
// scripted dialogs, modal windows that fail the test unless a hook handles them, and a desktop
// that records what it is asked to open.

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/modal.h"
#include "platform/program_folder.h"
#include "platform/safe_application.h"
#include "platform/twips_layout.h"
#include "support/desktop_recorder.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>

namespace farnolia {
namespace {

// Runs before the result printer at the end of each test, so that its failures count.
class PerTestChecks : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    dialogs().verifyAndReset();
    openedUrls().clear();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    dialogs().verifyAndReset();
    clearModalHooks();
    useFakeClock(false);
  }
};

void installTestPlatform() {
  setDialogBackend(&dialogs());
  setUnhandledModalHandler([](QWidget& window, const std::string& problem) {
    ADD_FAILURE() << "Modal window " << window.metaObject()->className() << " \""
                  << window.objectName().toStdString() << "\": " << problem;
  });
  setUrlOpener([](const std::string& url) {
    openedUrls().push_back(url);
    return true;
  });
}

}  // namespace
}  // namespace farnolia

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  farnolia::SafeApplication app(argc, argv);
  farnolia::useLayoutFont();
  testing::InitGoogleTest(&argc, argv);

  farnolia::TempFolder programFolder("farnolia-home");
  farnolia::setProgramFolder(programFolder.path());
  farnolia::installTestPlatform();

  auto& listeners = testing::UnitTest::GetInstance()->listeners();
  listeners.Append(new farnolia::PerTestChecks);
  return RUN_ALL_TESTS();
}
