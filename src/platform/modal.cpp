#include "platform/modal.h"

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

}  // namespace

void stayUsableOverModalWindow(QWidget& window, const QEvent& event) {
  if (event.type() != QEvent::WindowBlocked) return;
  QWindow* modal = QGuiApplication::modalWindow();
  QWindow* own = window.windowHandle();
  if (modal != nullptr && own != nullptr && modal != own) own->setTransientParent(modal);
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
