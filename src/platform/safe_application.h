#pragma once

// The application object of the program and of the tests. An exception that reaches the event
// loop would end the program and lose the user's unsaved work; here it is shown to the user in
// one message and the program goes on with the next event.

#include <QApplication>

namespace farnolia {

// Title of the message that reports an exception stopped by the event loop.
inline constexpr const char* kUnexpectedErrorTitle = "Unexpected Error";

class SafeApplication : public QApplication {
 public:
  SafeApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the message for an exception stopped by the event loop (kUnexpectedErrorTitle, with
// the exception's text). While that message is open a further exception is only written to
// the error output, so that a fault in a repeating event cannot stack up messages.
void reportUnexpectedError(const char* what);

}  // namespace farnolia
