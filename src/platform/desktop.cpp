#include "platform/desktop.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace farnolia {

namespace {

UrlOpener& installedOpener() {
  static UrlOpener opener;
  return opener;
}

bool openUrl(const QUrl& url) {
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

void setUrlOpener(UrlOpener opener) { installedOpener() = std::move(opener); }

}  // namespace farnolia
