#include "platform/modal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>

#include "platform/twips_layout.h"

namespace farnolia {

namespace {

std::map<std::string, ModalHook>& hooks() {
  static std::map<std::string, ModalHook> registered;
  return registered;
}

UnhandledModalHandler& unhandledHandler() {
  static UnhandledModalHandler handler;
  return handler;
}

std::string windowName(const QWidget& window) {
  const std::string objectName = window.objectName().toStdString();
  return objectName.empty() ? window.metaObject()->className() : objectName;
}

const ModalHook* findHook(const QWidget& window) {
  const auto& registered = hooks();
  for (const std::string& name :
       {window.objectName().toStdString(), std::string(window.metaObject()->className())}) {
    if (name.empty()) continue;
    const auto found = registered.find(name);
    if (found != registered.end()) return &found->second;
  }
  return nullptr;
}

// Ends the local event loop once the window is hidden (closed, accepted or rejected).
class HideWatcher : public QObject {
 public:
  explicit HideWatcher(QEventLoop& loop) : loop_(loop) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) loop_.quit();
    return QObject::eventFilter(watched, event);
  }

 private:
  QEventLoop& loop_;
};

// A window a test left open is closed; one that refuses to close is hidden.
void forceClose(QWidget& window) {
  window.close();
  if (window.isVisible()) window.hide();
}

void reportUnhandled(QWidget& window, const std::string& problem) {
  unhandledHandler()(window, problem);
  forceClose(window);
}

int resultOf(const QPointer<QWidget>& window) {
  if (auto* dialog = qobject_cast<QDialog*>(window.data())) return dialog->result();
  return 0;
}

// Marks a window that stays usable over modal windows.
constexpr const char* kUsableOverModalWindows = "usableOverModalWindows";

bool isInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
      return true;
    default:
      return false;
  }
}

// Qt lets a modal window's descendants, transient children included, through its modal check;
// this keeps one window the transient child of the topmost modal window. Qt sends a window
// WindowBlocked only when its blocked state, as Qt last worked it out, changes: a transient
// parent that is destroyed, or that hides while it is not the next modal window's descendant,
// leaves the window blocked by the check Qt runs on each click without a word. So the modal
// window followed is watched, and each input event is looked at before Qt's check sees it.
class ModalWindowFollower : public QObject {
 public:
  explicit ModalWindowFollower(QWidget& window) : QObject(&window), window_(window) {
    window.setProperty(kUsableOverModalWindows, true);
    window.installEventFilter(this);
    watchInput();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == &window_ && (type == QEvent::Show || type == QEvent::WindowBlocked)) {
      follow();
    } else if (watched == input_ && isInputEvent(type)) {
      follow();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // Input reaches the window's QWindow first: Qt drops a blocked window's input there, before
  // the widget sees it.
  void watchInput() {
    QWindow* own = window_.windowHandle();
    if (own == nullptr || own == input_) return;
    if (input_) input_->removeEventFilter(this);
    input_ = own;
    own->installEventFilter(this);
  }

  void follow() {
    watchInput();
    QWindow* own = window_.windowHandle();
    if (own == nullptr) return;
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr) {
      if (own->transientParent() != nullptr) own->setTransientParent(nullptr);
      return;
    }
    // A modal window of this window's own (its descendant) blocks it, as it should: following
    // it would make the two each other's transient parents.
    if (modal == own || own->isAncestorOf(modal, QWindow::IncludeTransients)) return;
    if (own->transientParent() != modal) own->setTransientParent(modal);
    watchFollowed(modal);
  }

  // Qt reports a window hidden while it is still on its list of modal windows: the next modal
  // window is looked for once the event loop runs. A window is destroyed after it has left the
  // list: the next one is followed at once.
  void watchFollowed(QWindow* modal) {
    if (followed_ == modal) return;
    QObject::disconnect(hidden_);
    QObject::disconnect(destroyed_);
    followed_ = modal;
    hidden_ = connect(modal, &QWindow::visibleChanged, this, [this](bool visible) {
      if (!visible) followLater();
    });
    destroyed_ = connect(modal, &QObject::destroyed, this, [this] { follow(); });
  }

  void followLater() {
    QMetaObject::invokeMethod(this, [this] { follow(); }, Qt::QueuedConnection);
  }

  QWidget& window_;
  QPointer<QWindow> input_;
  QPointer<QWindow> followed_;
  QMetaObject::Connection hidden_;
  QMetaObject::Connection destroyed_;
};

}  // namespace

void keepUsableOverModalWindows(QWidget& window) { new ModalWindowFollower(window); }

QWidget* newDialogOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  QWidget* active = QApplication::activeWindow();
  if (active != nullptr && active->property(kUsableOverModalWindows).toBool()) return nullptr;
  return active;
}

int showModal(QWidget& window) {
  if (auto* dialog = qobject_cast<QDialog*>(&window)) dialog->setResult(0);
  if (!window.isWindow()) window.setWindowFlag(Qt::Window, true);
  const Qt::WindowModality previousModality = window.windowModality();
  window.setWindowModality(Qt::ApplicationModal);
  QPointer<QWidget> guard(&window);
  fitOnScreen(window);
  window.show();

  if (const ModalHook* hook = findHook(window)) {
    const ModalHook hookCopy = *hook;  // the hook may register or clear hooks
    hookCopy(window);
    if (guard && guard->isVisible() && unhandledHandler()) {
      reportUnhandled(*guard, "still open after its hook returned");
    }
  } else if (unhandledHandler()) {
    reportUnhandled(window, "shown with no hook registered for '" + windowName(window) + "'");
  }

  if (guard && guard->isVisible()) {
    QEventLoop loop;
    HideWatcher watcher(loop);
    guard->installEventFilter(&watcher);
    QObject::connect(guard.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
    if (guard) guard->removeEventFilter(&watcher);
  }
  // The same window may be shown modelessly later on.
  if (guard) guard->setWindowModality(previousModality);
  return resultOf(guard);
}

void onModalShown(const std::string& windowName, ModalHook hook) {
  hooks()[windowName] = std::move(hook);
}

void clearModalHooks() { hooks().clear(); }

void setUnhandledModalHandler(UnhandledModalHandler handler) {
  unhandledHandler() = std::move(handler);
}

const UnhandledModalHandler& unhandledModalHandler() { return unhandledHandler(); }

}  // namespace farnolia
