/*
 * Turns file paths and web addresses into a QUrl and passes it to the one process-wide opener when
 * one is installed, otherwise to the desktop's own handler; browseTo adds a message box when that
 * fails.
 */
#include "platform/desktop.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/dialogs.h"

namespace farnolia {

namespace {

UrlOpener& installedOpener() {
  static UrlOpener opener;
  return opener;
}

bool openUrl(const QUrl& url) {
  // An invalid URL fails here, so neither handler is asked about it.
  if (!url.isValid()) return false;
  const UrlOpener& opener = installedOpener();
  if (opener) return opener(url.toEncoded().toStdString());
  return QDesktopServices::openUrl(url);
}

}  // namespace

bool openHelpFile(const std::filesystem::path& path) {
  return openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

bool openWebPage(const std::string& url) {
  return openUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
}

void browseTo(const std::string& url) {
  if (openWebPage(url)) return;
  showMessageBox("Internet Access Error", msgbox::kOkOnly, "No browser could open " + url);
}

void setUrlOpener(UrlOpener opener) { installedOpener() = std::move(opener); }

}  // namespace farnolia
