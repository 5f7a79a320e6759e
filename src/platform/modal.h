#pragma once

#include <functional>
#include <string>

class QEvent;
class QWidget;

namespace farnolia {

// Shows the window modally: the caller waits until it is hidden or closed while window
// events and timers keep running. Returns the dialog's result code for a QDialog
// (Accepted 1 / Rejected 0), otherwise 0.
int showModal(QWidget& window);

// For a window that stays usable while another window of the program is modal, as the
// program's help viewer and the simulated front panel do: called from the window's event()
// with every event. A modal window blocks each window that is not its own; when this window is
// blocked it becomes the modal window's transient child, which leaves it usable.
void stayUsableOverModalWindow(QWidget& window, const QEvent& event);

// Tests: what to do while a window is open modally. The name matches the window's objectName
// or its class name. The hook runs once the window is shown; it usually closes the window.
// A hook stays registered for every later showing until clearModalHooks.
using ModalHook = std::function<void(QWidget&)>;
void onModalShown(const std::string& windowName, ModalHook hook);
void clearModalHooks();

// Tests: called when a window is shown modally with no hook for it, and when a window is
// still open after its hook returned. It should fail the test; showModal closes the window
// afterwards so that nothing waits for a user. Empty: wait for the user (the program).
using UnhandledModalHandler = std::function<void(QWidget&, const std::string& problem)>;
void setUnhandledModalHandler(UnhandledModalHandler handler);
const UnhandledModalHandler& unhandledModalHandler();

}  // namespace farnolia
