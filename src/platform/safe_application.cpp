/*
 * Delivers events inside a try block and hands whatever a handler throws to one reporting
 * function, which writes to the error output first and then opens a message box.
 */
#include "platform/safe_application.h"

#include <exception>
#include <iostream>
#include <string>

#include "platform/dialogs.h"

namespace farnolia {

namespace {

// Set just before the message box and cleared after it, also when showing it throws.
bool reportOpen = false;

}  // namespace

SafeApplication::SafeApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool SafeApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    reportUnexpectedError(error.what());
  } catch (...) {
    reportUnexpectedError("an error of unknown kind");
  }
  return false;
}

void reportUnexpectedError(const char* what) {
  std::cerr << "farnolia: stopped an unexpected error: " << what << "\n";
  if (reportOpen) return;
  reportOpen = true;
  // An exception from here would start in notify's catch block, outside its try, and reach the
  // event loop.
  try {
    showMessageBox(std::string("The last action was stopped by an unexpected error:\n\n") + what +
                       "\n\nThe program goes on; saving your work is advised.",
                   msgbox::kOkOnly | msgbox::kCritical, kUnexpectedErrorTitle);
  } catch (...) {
    std::cerr << "farnolia: the error could not be shown\n";
  }
  reportOpen = false;
}

}  // namespace farnolia
