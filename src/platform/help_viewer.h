#pragma once

// The program's own help viewer: the help topics (HTML files of one folder) listed beside the
// topic shown, with links between them followed in the window, so that help works offline and
// needs no browser. Links to web pages go to the browser. One viewer serves the program; it is
// owned by no other window and stays open when the window that opened it closes.

#include <filesystem>
#include <string>
#include <vector>

#include <QWidget>

class QListWidget;
class QPushButton;
class QTextBrowser;
class QUrl;

namespace farnolia {

class frmHelpViewer : public QWidget {
  Q_OBJECT

 public:
  explicit frmHelpViewer(QWidget* parent = nullptr);

  // Shows the topic file and lists every topic of its folder; false, changing nothing, when the
  // file is not a readable help topic.
  bool showTopic(const std::filesystem::path& file);
  // The file of the topic shown; empty before the first one.
  std::filesystem::path currentTopic() const { return current_; }

  QListWidget* lstTopics;
  QTextBrowser* txtTopic;
  QPushButton* btnBack;
  QPushButton* btnForward;

 private:
  void listTopics(const std::filesystem::path& folder);
  void followLink(const QUrl& link);
  void showSourceChange(const QUrl& source);

  std::filesystem::path folder_;
  std::filesystem::path current_;
};

// The help topics of a folder: its files whose names end in ".html", by name.
std::vector<std::filesystem::path> helpTopicFiles(const std::filesystem::path& folder);

// Shows the topic in the help viewer, making the viewer on first use and raising it after that;
// false when the file is not a readable help topic (no viewer opens then).
bool openHelpTopic(const std::filesystem::path& file);
// The open viewer, or nullptr.
frmHelpViewer* helpViewerWindow();
// Closes the viewer (it is deleted).
void closeHelpViewer();

}  // namespace farnolia
