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

// Makes a parentless top-level window stay usable while other windows of the program are
// modal, as the program's help viewer and the simulated front panel do. Qt blocks every window
// but the topmost modal window and its (transient) descendants, so the window is kept the
// transient child of the topmost modal window: looked at again when a modal window blocks it,
// when the modal window it follows hides or is destroyed (once Qt has taken it off its list of
// modal windows), and before each mouse, wheel or key event reaches the window. Call once, from
// the window's constructor.
void keepUsableOverModalWindows(QWidget& window);

// The window a new dialog, message box or modal window belongs to: the topmost modal window,
// else the active window, but never a window that stays usable over modal windows (a modal
// child would block it, and the two could become each other's transient parents); nullptr when
// there is none.
QWidget* newDialogOwner();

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
