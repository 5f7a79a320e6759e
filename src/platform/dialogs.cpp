#include "platform/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QIconEngine>
#include <QImageReader>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSpacerItem>
#include <QStringList>

#include <algorithm>
#include <iostream>
#include <vector>

#include "platform/modal.h"
#include "platform/twips_layout.h"

namespace farnolia {

namespace {

std::vector<QMessageBox::StandardButton> buttonsForStyle(int style) {
  switch (msgbox::buttonsOf(style)) {
    case msgbox::kOkCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
    case msgbox::kAbortRetryIgnore:
      return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case msgbox::kYesNoCancel: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case msgbox::kYesNo: return {QMessageBox::Yes, QMessageBox::No};
    case msgbox::kRetryCancel: return {QMessageBox::Retry, QMessageBox::Cancel};
    default: return {QMessageBox::Ok};
  }
}

int answerOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok: return msgbox::kOk;
    case QMessageBox::Cancel: return msgbox::kCancel;
    case QMessageBox::Abort: return msgbox::kAbort;
    case QMessageBox::Retry: return msgbox::kRetry;
    case QMessageBox::Ignore: return msgbox::kIgnore;
    case QMessageBox::Yes: return msgbox::kYes;
    case QMessageBox::No: return msgbox::kNo;
    default: return 0;
  }
}

// A box closed without a button press answers Cancel when it has one, else its first button.
int answerWhenClosed(const std::vector<QMessageBox::StandardButton>& buttons) {
  for (QMessageBox::StandardButton button : buttons) {
    if (button == QMessageBox::Cancel) return msgbox::kCancel;
  }
  return answerOf(buttons.front());
}

// A message box sizes itself to its text; some titles (an address, a file name) are longer, so
// the box is made as wide as its title bar needs, as far as the screen allows.
void widenForTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  const QScreen* screen = box.screen();
  if (!grid || !screen) return;
  const int width =
      std::min(titleBarWidth(box.windowTitle()), screen->availableGeometry().width() * 3 / 4);
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

QMessageBox::Icon iconForStyle(int style) {
  switch (msgbox::iconOf(style)) {
    case msgbox::kCritical: return QMessageBox::Critical;
    case msgbox::kQuestion: return QMessageBox::Question;
    case msgbox::kExclamation: return QMessageBox::Warning;
    case msgbox::kInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

QStringList nameFilterList(const std::string& filter) {
  QString text = fromUtf8(filter);
  if (text.startsWith('|')) text.remove(0, 1);
  const QStringList parts = text.split('|');
  static const QRegularExpression trailingMasks(R"(\s*\([^()]*\)\s*$)");
  QStringList filters;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    QString description = parts[i];
    description.remove(trailingMasks);
    QStringList masks;
    if (i + 1 < parts.size()) {
      for (const QString& mask : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
        if (!mask.trimmed().isEmpty()) masks << mask.trimmed();
      }
    }
    if (masks.isEmpty()) masks << "*";
    filters << QStringLiteral("%1 (%2)").arg(description.trimmed(), masks.join(' '));
  }
  return filters;
}

constexpr int kPictureIconPixels = 72;

bool isPictureFileSuffix(const QString& suffix) {
  static const QStringList pictures{"bmp", "jpg", "jpeg", "png", "gif"};
  return pictures.contains(suffix.toLower());
}

// Draws a picture file as its icon. The file is read when the icon is first painted, on the
// window thread: the file dialog asks for icons from its folder-reading thread.
class PictureFileIconEngine : public QIconEngine {
 public:
  explicit PictureFileIconEngine(QString path) : path_(std::move(path)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    if (!loaded_) {
      QImageReader reader(path_);
      image_ = reader.read();
      loaded_ = true;
    }
    if (image_.isNull()) return;
    const QImage fitted = image_.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter->drawImage(rect.x() + (rect.width() - fitted.width()) / 2,
                       rect.y() + (rect.height() - fitted.height()) / 2, fitted);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap canvas(size);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return canvas;
  }

  QIconEngine* clone() const override { return new PictureFileIconEngine(path_); }

 private:
  QString path_;
  QImage image_;
  bool loaded_ = false;
};

class PictureIconProvider : public QFileIconProvider {
 public:
  QIcon icon(const QFileInfo& info) const override {
    if (info.isFile() && isPictureFileSuffix(info.suffix())) {
      return QIcon(new PictureFileIconEngine(info.filePath()));
    }
    return QFileIconProvider::icon(info);
  }
};

// True when the filter offers picture files: pattern thumbnails and backgrounds are chosen by
// what they show.
bool offersPictures(const std::string& filter) {
  for (const QString& part : fromUtf8(filter).split('|')) {
    for (const QString& mask : part.split(';')) {
      const QString trimmed = mask.trimmed();
      if (trimmed.startsWith(QStringLiteral("*.")) && isPictureFileSuffix(trimmed.mid(2))) {
        return true;
      }
    }
  }
  return false;
}

// Shows the folder's files as large icons, pictures as what they show. The dialog draws its
// own widgets for this, since a desktop's dialog would not use our icons.
void showFilesAsPictures(QFileDialog& dialog, PictureIconProvider& icons) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&icons);
  dialog.setViewMode(QFileDialog::List);
  if (auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"))) {
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(kPictureIconPixels, kPictureIconPixels));
    list->setGridSize(QSize(kPictureIconPixels * 2, kPictureIconPixels + 40));
    list->setResizeMode(QListView::Adjust);
    list->setWordWrap(true);
  }
}

// The extension of the filter's first mask ("tpf" for "Patterns|*.tpf"); empty for a mask
// without one.
QString firstMaskSuffix(const std::string& filter) {
  const QStringList parts = fromUtf8(filter).split(QLatin1Char('|'));
  if (parts.size() < 2) return {};
  const QString mask = parts[1].split(QLatin1Char(';')).front().trimmed();
  if (!mask.startsWith(QLatin1String("*.")) || mask.mid(2).contains(QLatin1Char('*'))) return {};
  return mask.mid(2);
}

std::string runFileDialog(const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
  PictureIconProvider pictureIcons;  // outlives the dialog that uses it
  QFileDialog dialog(newDialogOwner(), fromUtf8(request.title),
                     fromUtf8(request.initialFolder));
  if (offersPictures(request.filter)) showFilesAsPictures(dialog, pictureIcons);
  dialog.setAcceptMode(mode);
  if (mode == QFileDialog::AcceptOpen) {
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A file offered by its extension is offered whatever the extension's case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  } else {
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A name typed without an extension gets the one the dialog offers.
    dialog.setDefaultSuffix(firstMaskSuffix(request.filter));
  }
  if (!request.filter.empty()) dialog.setNameFilters(nameFilterList(request.filter));
  if (!request.defaultName.empty()) dialog.selectFile(fromUtf8(request.defaultName));
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return chosen.front().toStdString();
}

class QtDialogBackend : public DialogBackend {
 public:
  int messageBox(const std::string& prompt, int style, const std::string& title) override {
    // A process without a widget application (a benchmark, a tool) cannot show a box: the
    // message goes to the error output and is answered as a closed box is.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
      std::cerr << title << ": " << prompt << '\n';
      return answerWhenClosed(buttonsForStyle(style));
    }
    QMessageBox box(iconForStyle(style), fromUtf8(title), fromUtf8(prompt),
                    QMessageBox::NoButton, newDialogOwner());
    const auto buttons = buttonsForStyle(style);
    for (QMessageBox::StandardButton button : buttons) box.addButton(button);
    const std::size_t defaultIndex = static_cast<std::size_t>(msgbox::defaultButtonOf(style) >> 8);
    box.setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0]);
    widenForTitle(box);
    box.exec();
    const int answer = answerOf(box.standardButton(box.clickedButton()));
    return answer != 0 ? answer : answerWhenClosed(buttons);
  }

  std::string openFile(const FileDialogRequest& request) override {
    return runFileDialog(request, QFileDialog::AcceptOpen);
  }

  std::string saveFile(const FileDialogRequest& request) override {
    return runFileDialog(request, QFileDialog::AcceptSave);
  }

  std::optional<RgbColor> chooseColor(RgbColor initial) override {
    const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(start, newDialogOwner());
    if (!chosen.isValid()) return std::nullopt;
    return chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
  }
};

DialogBackend* installedBackend = nullptr;

}  // namespace

int msgbox::firstAnswerOf(int style) { return answerOf(buttonsForStyle(style).front()); }

DialogBackend& qtDialogBackend() {
  static QtDialogBackend backend;
  return backend;
}

DialogBackend& dialogBackend() {
  return installedBackend ? *installedBackend : qtDialogBackend();
}

void setDialogBackend(DialogBackend* backend) { installedBackend = backend; }

int showMessageBox(const std::string& prompt, int style, const std::string& title) {
  return dialogBackend().messageBox(prompt, style, title);
}

std::string openFileDialog(const FileDialogRequest& request) {
  return dialogBackend().openFile(request);
}

std::string saveFileDialog(const FileDialogRequest& request) {
  return dialogBackend().saveFile(request);
}

std::optional<RgbColor> chooseColor(RgbColor initial) {
  return dialogBackend().chooseColor(initial);
}

std::string toQtNameFilters(const std::string& filter) {
  return nameFilterList(filter).join(";;").toStdString();
}

}  // namespace farnolia
