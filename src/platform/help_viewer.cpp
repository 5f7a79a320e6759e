/*
 * Shows a folder of HTML help topics in one window, a topic list beside a text browser.
 * openHelpTopic finds or makes that window and passes the file to showTopic, which refills the
 * list when the folder changes and sets the browser's source. Every change of source, whether from
 * the list, a link, Back or Forward, comes back through showSourceChange, which updates the title
 * and the selected row. folder_ is the folder listed last, and followLink uses it to decide which
 * local links may open.
 */
#include "platform/help_viewer.h"

#include <algorithm>
#include <system_error>

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/desktop.h"
#include "platform/modal.h"
#include "platform/twips_layout.h"

namespace farnolia {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTopicExtension = ".html";
constexpr const char* kViewerTitle = "Help";
// Twips: the topic list and the whole window as they open.
constexpr double kTopicListWidth = 3300;
constexpr double kViewerWidth = 13500;
constexpr double kViewerHeight = 9750;
// Topics are read at length: larger than the windows' small captions.
constexpr double kTopicFontPoints = 10;

// The pointer does not own the window: it turns null by itself when the window is destroyed, which
// tells openHelpTopic to make a new one.
QPointer<frmHelpViewer>& theViewer() {
  static QPointer<frmHelpViewer> viewer;
  return viewer;
}

bool isTopicName(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::string extension = kTopicExtension;
  // The strict comparison keeps out a file named just ".html", whose caption would be empty. Case
  // counts: "Setup.HTML" is no topic.
  return name.size() > extension.size() &&
         name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

bool isReadableTopic(const fs::path& file) {
  std::error_code ec;
  // The error_code overload makes a missing or unreachable file answer false instead of throwing.
  return isTopicName(file) && fs::is_regular_file(file, ec) && !ec;
}

// Expects a name that passed isTopicName: "Setup.html" has 10 characters, less 5 for the
// extension, which leaves "Setup".
QString topicCaption(const fs::path& file) {
  const std::string name = file.filename().string();
  return QString::fromStdString(name.substr(0, name.size() - std::string(kTopicExtension).size()));
}

fs::path pathOf(const QUrl& url) { return fs::path(url.toLocalFile().toStdString()); }

QUrl urlOf(const fs::path& file) {
  return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

// Web addresses go to the browser; every other kind of link outside the help folder is ignored.
bool isWebAddress(const QUrl& link) {
  const QString scheme = link.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("mailto");
}

}  // namespace

std::vector<fs::path> helpTopicFiles(const fs::path& folder) {
  std::vector<fs::path> topics;
  std::error_code ec;
  // A folder that cannot be opened sets ec at once and gives an empty list; an error part way ends
  // the loop and keeps the topics found so far. Subfolders are not entered.
  for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
    if (isReadableTopic(entry->path())) topics.push_back(entry->path());
  }
  // The directory iterator promises no order, so the list is sorted to come out the same each
  // time.
  std::sort(topics.begin(), topics.end());
  return topics;
}

frmHelpViewer::frmHelpViewer(QWidget* parent)
    : QWidget(parent),
      lstTopics(new QListWidget(this)),
      txtTopic(new QTextBrowser(this)),
      btnBack(new QPushButton(QStringLiteral("Back"), this)),
      btnForward(new QPushButton(QStringLiteral("Forward"), this)) {
  setObjectName(QStringLiteral("frmHelpViewer"));
  setWindowTitle(QString::fromLatin1(kViewerTitle));
  // The viewer lives beside the program's windows: it does not keep the program running once
  // the main window has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  // Help opened from the machine window is read while that window stays modal.
  keepUsableOverModalWindows(*this);
  lstTopics->setObjectName(QStringLiteral("lstTopics"));
  txtTopic->setObjectName(QStringLiteral("txtTopic"));
  btnBack->setObjectName(QStringLiteral("btnBack"));
  btnForward->setObjectName(QStringLiteral("btnForward"));
  QFont reading = txtTopic->font();
  reading.setPointSizeF(kTopicFontPoints);
  txtTopic->setFont(reading);
  // Links are followed here, so that none leaves the help folder except to the browser.
  txtTopic->setOpenLinks(false);
  txtTopic->setOpenExternalLinks(false);
  btnBack->setEnabled(false);
  btnForward->setEnabled(false);
  btnBack->setAutoDefault(false);
  btnForward->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnBack);
  buttons->addWidget(btnForward);
  buttons->addStretch();
  auto* splitter = new QSplitter(this);
  splitter->addWidget(lstTopics);
  splitter->addWidget(txtTopic);
  // Extra width goes to the topic text, while the list keeps its own when the window grows.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes(
      {twipsToPixels(kTopicListWidth), twipsToPixels(kViewerWidth - kTopicListWidth)});
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(splitter, 1);
  resize(twipsToPixels(kViewerWidth), twipsToPixels(kViewerHeight));

  connect(txtTopic, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& link) { followLink(link); });
  // Back and Forward change the source inside the browser without passing through showTopic, so
  // the title and list are updated from this signal.
  connect(txtTopic, &QTextBrowser::sourceChanged, this,
          [this](const QUrl& source) { showSourceChange(source); });
  connect(txtTopic, &QTextBrowser::backwardAvailable, btnBack, &QPushButton::setEnabled);
  connect(txtTopic, &QTextBrowser::forwardAvailable, btnForward, &QPushButton::setEnabled);
  connect(btnBack, &QPushButton::clicked, txtTopic, &QTextBrowser::backward);
  connect(btnForward, &QPushButton::clicked, txtTopic, &QTextBrowser::forward);
  // Items carry only a file name, which is joined to the folder listed at the time of the click.
  const auto showListed = [this](QListWidgetItem* item) {
    showTopic(folder_ / fs::path(item->data(Qt::UserRole).toString().toStdString()));
  };
  // Activation covers opening a topic from the keyboard; itemClicked makes a single click enough
  // where the platform activates on a double click.
  connect(lstTopics, &QListWidget::itemActivated, this, showListed);
  connect(lstTopics, &QListWidget::itemClicked, this, showListed);
}

bool frmHelpViewer::showTopic(const fs::path& topic) {
  // Normalising lets "help/./a.html" and "help/a.html" count as the same folder, so the list is
  // not rebuilt for a different spelling. It works on the text of the path alone.
  const fs::path file = topic.lexically_normal();
  if (!isReadableTopic(file)) return false;
  const fs::path folder = file.parent_path();
  // The list must be filled before the source is set: setSource emits sourceChanged before it
  // returns, and showSourceChange then looks for the topic's row.
  if (folder != folder_) listTopics(folder);
  txtTopic->setSource(urlOf(file));
  return true;
}

void frmHelpViewer::listTopics(const fs::path& folder) {
  folder_ = folder;
  lstTopics->clear();
  for (const fs::path& topic : helpTopicFiles(folder)) {
    auto* item = new QListWidgetItem(topicCaption(topic), lstTopics);
    // The caption has lost its extension, so the full file name is kept with the item for opening
    // and matching.
    item->setData(Qt::UserRole, QString::fromStdString(topic.filename().string()));
  }
}

void frmHelpViewer::followLink(const QUrl& link) {
  if (isWebAddress(link)) {
    browseTo(link.toString().toStdString());
    return;
  }
  // Relative links are resolved against the page being shown, so a bare "#anchor" leads back to
  // the same file.
  const QUrl target = txtTopic->source().resolved(link);
  if (!target.isLocalFile()) return;
  const fs::path file = pathOf(target).lexically_normal();
  // The file must sit directly in the listed folder. From "help/a.html", the link
  // "../other/b.html" normalises to the parent "other" and is ignored, as is a link into a
  // subfolder.
  if (file.parent_path() != folder_ || !isReadableTopic(file)) return;
  // The browser keeps the anchor, if any, and scrolls to it.
  txtTopic->setSource(target);
}

void frmHelpViewer::showSourceChange(const QUrl& source) {
  // The fragment is dropped so that current_ names the file whichever anchor was followed.
  current_ = pathOf(source.adjusted(QUrl::RemoveFragment));
  const QString title = txtTopic->documentTitle();
  setWindowTitle(title.isEmpty()
                     ? QString::fromLatin1(kViewerTitle)
                     : QString::fromLatin1(kViewerTitle) + QStringLiteral(" - ") + title);
  const QString name = QString::fromStdString(current_.filename().string());
  for (int row = 0; row < lstTopics->count(); ++row) {
    if (lstTopics->item(row)->data(Qt::UserRole).toString() == name) {
      // Selecting a row from code emits neither itemClicked nor itemActivated, so this does not
      // open the topic again.
      lstTopics->setCurrentRow(row);
      return;
    }
  }
  lstTopics->clearSelection();
}

bool openHelpTopic(const fs::path& file) {
  // Checked before the window is made, so a bad path neither opens an empty viewer nor disturbs
  // one already open.
  if (!isReadableTopic(file)) return false;
  QPointer<frmHelpViewer>& viewer = theViewer();
  if (!viewer) {
    viewer = new frmHelpViewer;
    // The window has no parent to delete it, so it goes when it is closed or, if still open, when
    // the application quits.
    viewer->setAttribute(Qt::WA_DeleteOnClose, true);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, viewer.data(), &QObject::deleteLater);
  }
  viewer->showTopic(file);
  // Only a window not yet shown is centred; one already open stays where the user put it and is
  // just brought to the front.
  if (!viewer->isVisible()) {
    centreOnScreen(*viewer);
    viewer->show();
  }
  viewer->raise();
  viewer->activateWindow();
  return true;
}

frmHelpViewer* helpViewerWindow() { return theViewer().data(); }

void closeHelpViewer() {
  if (frmHelpViewer* viewer = theViewer().data()) {
    // With WA_DeleteOnClose, close only schedules the deletion. Deleting here makes the window
    // gone on return, and Qt drops the scheduled deletion with the object.
    viewer->close();
    delete viewer;
  }
}

}  // namespace farnolia
