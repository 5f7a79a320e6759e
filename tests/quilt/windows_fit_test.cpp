// Every window the program has so far, made offscreen in the windows' own font: each button's,
// label's and frame's caption fits the control it is in, each window's title fits its title
// bar, and each window lies within the available area of its screen. The table runs on the
// offscreen platform's own screen and again, in child processes, on screens of 800 x 600 and
// 1280 x 800 and on a 1920 x 1080 screen at 150 % (1280 x 720 in the windows' pixels).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include "documents/frm_add_copyright.h"
#include "documents/frm_pattern_header.h"
#include "documents/work_folders.h"
#include "exchange/frm_import_export.h"
#include "machinewindow/frm_kt_self_test.h"
#include "patterneditor/window/frm_lintavo.h"
#include "patterneditor/window/frm_pattern_password.h"
#include "frontpanel/frm_kt_wiz_maker.h"
#include "pattern/frm_progress_splash.h"
#include "platform/help_viewer.h"
#include "platform/twips_layout.h"
#include "print/frm_print.h"
#include "quilt/frm_farnolia.h"
#include "quilt/quilt.h"
#include "quilt/quilt_setup.h"
#include "shell/frm_about.h"
#include "shell/frm_directory_select.h"
#include "shell/frm_driver_load.h"
#include "shell/frm_new_quilt.h"
#include "shell/frm_number_entry.h"
#include "shell/frm_pattern_viewer.h"
#include "shell/frm_preferences.h"
#include "shell/frm_splash.h"
#include "shell/frm_update_utility.h"
#include "shell/help_menu.h"
#include "shell/preferences.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

// A caption that does not fit: what it needs and what it has, in pixels.
struct Misfit {
  std::string widget;
  std::string text;
  int needed;
  int room;
};

std::string describe(const std::vector<Misfit>& misfits) {
  std::string text;
  for (const Misfit& misfit : misfits) {
    text += "  " + misfit.widget + " \"" + misfit.text + "\" needs " +
            std::to_string(misfit.needed) + " px, has " + std::to_string(misfit.room) + "\n";
  }
  return text;
}

// The caption as drawn: an ampersand marks the shortcut letter and takes no room.
QString shownCaption(const QAbstractButton& button) {
  QString text = button.text();
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

int widestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  return widest;
}

std::string nameOf(const QWidget& widget) {
  const std::string name = widget.objectName().toStdString();
  return std::string(widget.metaObject()->className()) + (name.empty() ? "" : " " + name);
}

// The room a button's style leaves for its caption beside its indicator or inside its bevel.
QRect captionRoom(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  QStyle::SubElement element = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QRadioButton*>(&button)) element = QStyle::SE_RadioButtonContents;
  if (qobject_cast<const QCheckBox*>(&button)) element = QStyle::SE_CheckBoxContents;
  return button.style()->subElementRect(element, &option, &button);
}

void checkButton(const QAbstractButton& button, std::vector<Misfit>& misfits) {
  const QString text = shownCaption(button);
  if (text.isEmpty()) return;
  const QFontMetrics metrics(button.font());
  const QRect room = captionRoom(button);
  const int needed = widestLine(metrics, text);
  if (needed > room.width() || metrics.height() > button.height()) {
    misfits.push_back({nameOf(button), text.toStdString(), needed, room.width()});
  }
}

void checkLabel(const QLabel& label, std::vector<Misfit>& misfits) {
  const QString text = label.text();
  if (text.isEmpty()) return;
  const QFontMetrics metrics(label.font());
  const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(),
                                                   -label.margin());
  if (label.wordWrap()) {
    const QRect wrapped = metrics.boundingRect(room, Qt::TextWordWrap | label.alignment(), text);
    if (wrapped.height() > room.height()) {
      misfits.push_back(
          {nameOf(label) + " (height)", text.toStdString(), wrapped.height(), room.height()});
    }
    return;
  }
  const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
  const int needed = widestLine(metrics, text);
  if (needed > room.width() || metrics.height() * lines > room.height() + 1) {
    misfits.push_back({nameOf(label), text.toStdString(), needed, room.width()});
  }
}

void checkFrame(const QGroupBox& box, std::vector<Misfit>& misfits) {
  if (box.title().isEmpty()) return;
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  option.text = box.title();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  const QRect label =
      box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
  if (label.right() >= box.width()) {
    misfits.push_back({nameOf(box), box.title().toStdString(), label.right() + 1, box.width()});
  }
}

std::vector<Misfit> captionMisfits(QWidget& window) {
  std::vector<Misfit> misfits;
  if (window.width() < titleBarWidth(window.windowTitle()) &&
      !window.windowFlags().testFlag(Qt::FramelessWindowHint)) {
    misfits.push_back({"title bar", window.windowTitle().toStdString(),
                       titleBarWidth(window.windowTitle()), window.width()});
  }
  for (const QWidget* child : window.findChildren<QWidget*>()) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
      checkButton(*button, misfits);
    } else if (const auto* label = qobject_cast<const QLabel*>(child)) {
      checkLabel(*label, misfits);
    } else if (const auto* box = qobject_cast<const QGroupBox*>(child)) {
      checkFrame(*box, misfits);
    }
  }
  return misfits;
}

// Whether the window, with the frame a window manager would add, lies within the available
// area of its screen.
bool startsOnScreen(const QWidget& window) {
  const QRect outer(window.pos(), window.size().grownBy(kAssumedWindowFrame));
  return window.screen()->availableGeometry().contains(outer);
}

// Shows a window as the program shows its modal windows: fitted to the screen.
void showFitted(QWidget& window) {
  fitOnScreen(window);
  window.show();
}

// The Import/Export window after an export, its status line showing where the file went.
void showAfterExport(QWidget& window) {
  showFitted(window);
  QApplication::processEvents();
  static_cast<frmImportExport&>(window).showStatus(exportedStatus(
      "/home/quilter/Documents/Quilting/Exports for the long arm/Spring border with feathers and "
      "pebbles, second try.dxf"));
}

void showMainWindow(QWidget& window) {
  static_cast<frmFarnolia&>(window).initMainWindow();
  window.show();
}

struct WindowCase {
  const char* name;
  std::function<std::unique_ptr<QWidget>()> make;
  std::function<void(QWidget&)> show = showFitted;
};

template <class Window, class... Args>
std::function<std::unique_ptr<QWidget>()> made(Args... args) {
  return [args...] { return std::unique_ptr<QWidget>(new Window(args...)); };
}

// The shipped help topics, so that the help menu and the viewer show their real captions.
void copyShippedHelp() {
  namespace fs = std::filesystem;
  fs::create_directories(helpFolder());
  for (const auto& entry :
       fs::directory_iterator(fs::path(FARNOLIA_SOURCE_DIR) / "share/help/helpResources")) {
    fs::copy_file(entry.path(), fs::path(helpFolder()) / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
}

std::unique_ptr<QWidget> printWizardLoaded() {
  auto wizard = std::make_unique<frmPrint>();
  wizard->load();
  return wizard;
}

std::unique_ptr<QWidget> helpViewerOnFirstTopic() {
  auto viewer = std::make_unique<frmHelpViewer>();
  viewer->showTopic(helpTopicFiles(helpFolder()).front());
  return viewer;
}

// The offscreen platform's own screen (800 x 800) is smaller than the main window's design
// size, as a screen 1000 pixels high is at 150 %.
TEST(WindowsFitTest, EveryCaptionFitsItsControlAndEveryWindowItsScreen) {
  ASSERT_TRUE(initWorkFolders());
  copyShippedHelp();
  setDefaultPreferences(true, true, true);
  defaultQuiltRows = 5;
  initQuiltEditor();
  setupQuilt(0);
  const WindowCase windows[] = {
      {"frmFarnolia", made<frmFarnolia>(), showMainWindow},
      {"frmQuiltSetup", made<frmQuiltSetup>()},
      {"frmPreferences", made<frmPreferences>()},
      {"frmAbout", made<frmAbout>()},
      {"frmSplash", made<frmSplash>()},
      {"frmNumberEntry", made<frmNumberEntry>()},
      {"frmDriverLoad", made<frmDriverLoad>()},
      {"frmUpdateUtility", made<frmUpdateUtility>()},
      {"frmDirectorySelect", made<frmDirectorySelect>()},
      {"frmAddCopyright", made<frmAddCopyright>()},
      {"frmPatternHeader", made<frmPatternHeader>(std::string("(c) 2024 A. Quilter"))},
      {"frmProgressSplash", made<frmProgressSplash>()},
      {"frmHelpMenu", made<frmHelpMenu>()},
      {"frmHelpViewer", helpViewerOnFirstTopic},
      {"frmKTWizMaker", made<frmKTWizMaker>()},
      {"frmPatternViewer", made<frmPatternViewer>()},
      {"frmLintavo", made<frmLintavo>()},
      {"frmPatternPassword", made<frmPatternPassword>()},
      {"frmImportExport", made<frmImportExport>()},
      {"frmImportExport after an export", made<frmImportExport>(), showAfterExport},
      {"frmKtSelfTest", made<frmKtSelfTest>()},
      {"frmPrint", printWizardLoaded},
  };
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  std::cout << "available screen " << screen.width() << "x" << screen.height() << std::endl;
  for (const WindowCase& row : windows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<QWidget> window = row.make();
    row.show(*window);
    QApplication::processEvents();
    const std::vector<Misfit> misfits = captionMisfits(*window);
    EXPECT_TRUE(misfits.empty()) << row.name << ":\n" << describe(misfits);
    EXPECT_TRUE(startsOnScreen(*window)) << row.name << " at " << window->x() << "," << window->y()
                                         << " size " << window->width() << "x" << window->height();
    // A body that scrolls on a low screen scrolls only in height where the screen is wide enough,
    // and not at all where the screen left the window its full size.
    const int roomWidth = screen.width() - kAssumedWindowFrame.left() - kAssumedWindowFrame.right();
    const int roomHeight =
        screen.height() - kAssumedWindowFrame.top() - kAssumedWindowFrame.bottom();
    for (const QScrollArea* area : window->findChildren<QScrollArea*>()) {
      if (area->widget() == nullptr || area->widget()->minimumWidth() > roomWidth - 20) continue;
      EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << nameOf(*area);
      if (window->height() < roomHeight) {
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << nameOf(*area);
      }
    }
    window->close();
  }
}

// The table above once more in a child process per screen: the offscreen platform takes its
// screen from a configuration file, and the scale factor from the environment.
TEST(WindowsFitTest, EveryWindowFitsSmallLargeAndScaledScreens) {
  struct Screen {
    int width, height;
    const char* scale;
    const char* seen;  // the available area in the windows' pixels
  };
  const Screen screens[] = {
      {800, 600, "1", "800x600"}, {1280, 800, "1", "1280x800"}, {1920, 1080, "1.5", "1280x720"}};
  TempFolder folder;
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.seen);
    const std::filesystem::path config = folder.write("screen.json",
                  "{\"screens\": [{\"name\": \"Test\", \"x\": 0, \"y\": 0, \"width\": " +
                      std::to_string(screen.width) + ", \"height\": " +
                      std::to_string(screen.height) +
                      ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM",
                       QString::fromStdString("offscreen:configfile=" + config.string()));
    environment.insert("QT_SCALE_FACTOR", screen.scale);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=WindowsFitTest.EveryCaptionFitsItsControlAndEveryWindowItsScreen"});
    ASSERT_TRUE(child.waitForFinished(240000));
    const std::string output = child.readAll().toStdString();
    EXPECT_NE(output.find(std::string("available screen ") + screen.seen), std::string::npos)
        << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
  }
}

}  // namespace
}  // namespace farnolia
