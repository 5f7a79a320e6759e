/*
 * Tests the help window on a small folder of topics written afresh for each test. Some tests build
 * their own frmHelpViewer and drive its list, links and buttons; others go through openHelpTopic,
 * which keeps one viewer for the whole program, found with helpViewerWindow and ended with
 * closeHelpViewer. Addresses meant for the web browser go to a replaceable opener, and the tests
 * read what it was given from openedUrls.
 */
#include "platform/help_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/twips_layout.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

namespace fs = std::filesystem;

class HelpViewerTest : public ::testing::Test {
 protected:
  // Notes.txt and Shouting.HTML really exist, so their absence from the list is due to their
  // extensions. Outside.html likewise exists one level above the topics, so a link to it is
  // refused for where it lies and not because the file is missing.
  void SetUp() override {
    fs::create_directories(topics);
    page("Basics.html", "Basics", "<a href=\"Borders%20and%20Edges.html#corners\">corners</a>");
    page("Borders and Edges.html", "Borders and Edges", "<h2 id=\"corners\">Corners</h2>");
    page("Notes.txt", "", "");
    page("Shouting.HTML", "", "");
    std::ofstream(topics / "help.css") << "h1 { color: navy; }";
    std::ofstream(folder.path() / "Outside.html") << "<html><body>outside</body></html>";
  }
  // The shared viewer would otherwise outlive the test that opened it, and a later test that
  // expects helpViewerWindow() to be null would fail.
  void TearDown() override { closeHelpViewer(); }

  // The title goes into both the head and the heading, and all text is written unescaped, so the
  // arguments must already be valid HTML. The temporary stream closes the file at the end of the
  // statement, so the page is complete when this returns.
  void page(const std::string& name, const std::string& title, const std::string& body) {
    std::ofstream(topics / name) << "<html><head><title>" << title
                                 << "</title><link rel=\"stylesheet\" href=\"help.css\"></head>"
                                 << "<body><h1>" << title << "</h1>" << body << "</body></html>";
  }

  // Captions come back in row order, so comparing them checks the sorting as well as the contents.
  static std::vector<std::string> listed(const frmHelpViewer& viewer) {
    std::vector<std::string> captions;
    for (int row = 0; row < viewer.lstTopics->count(); ++row) {
      captions.push_back(viewer.lstTopics->item(row)->text().toStdString());
    }
    return captions;
  }

  // Must stay declared before topics, whose initialiser calls folder.path(); members are
  // initialised in order of declaration.
  TempFolder folder{"help-viewer"};
  fs::path topics = folder.path() / "helpResources";
};

TEST_F(HelpViewerTest, ShowsATopicWithEveryTopicOfItsFolderListed) {
  frmHelpViewer viewer;
  ASSERT_TRUE(viewer.showTopic(topics / "Borders and Edges.html"));
  EXPECT_EQ(listed(viewer), (std::vector<std::string>{"Basics", "Borders and Edges"}));
  EXPECT_EQ(viewer.lstTopics->currentRow(), 1);
  EXPECT_EQ(viewer.currentTopic(), topics / "Borders and Edges.html");
  EXPECT_EQ(viewer.windowTitle(), "Help - Borders and Edges");
  EXPECT_TRUE(viewer.txtTopic->toPlainText().contains("Corners"));

  // Choosing from the list shows that topic.
  viewer.lstTopics->itemClicked(viewer.lstTopics->item(0));
  EXPECT_EQ(viewer.currentTopic(), topics / "Basics.html");

  // What is not a topic of ours changes nothing.
  for (const fs::path& notATopic :
       {topics / "Notes.txt", topics / "Shouting.HTML", topics / "Missing.html", topics}) {
    // The four cases are a wrong extension, an upper-case extension, a file that does not exist
    // and the folder itself. Each must return false and leave the earlier topic in place.
    EXPECT_FALSE(viewer.showTopic(notATopic)) << notATopic;
    EXPECT_EQ(viewer.currentTopic(), topics / "Basics.html");
  }
}

TEST_F(HelpViewerTest, LinksStayAmongTheTopicsAndWebPagesGoToTheBrowser) {
  struct Row {
    const char* link;
    const char* topicAfter;   // the file shown after the click
    const char* browserGets;  // what the browser is asked to open, "" for nothing
  };
  // In the first row %20 has to be decoded to find the file, and the #corners part does not become
  // part of currentTopic(). The rows that expect Basics.html stay on the topic they started from.
  const Row rows[] = {
      {"Borders%20and%20Edges.html#corners", "Borders and Edges.html", ""},
      {"https://example.org/quilting", "Basics.html", "https://example.org/quilting"},
      {"mailto:help@example.org", "Basics.html", "mailto:help@example.org"},
      {"../Outside.html", "Basics.html", ""},
      {"Missing.html", "Basics.html", ""},
      {"Notes.txt", "Basics.html", ""},
      {"file:///etc/passwd", "Basics.html", ""},
      {"javascript:alert(1)", "Basics.html", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.link);
    // The list is shared, so without this the https address would still be in it when the mailto
    // row is compared.
    openedUrls().clear();
    frmHelpViewer viewer;
    ASSERT_TRUE(viewer.showTopic(topics / "Basics.html"));
    Q_EMIT viewer.txtTopic->anchorClicked(QUrl(QString::fromUtf8(row.link)));
    EXPECT_EQ(viewer.currentTopic(), topics / row.topicAfter);
    // Tests the first character: "" gives an empty vector, not a vector holding one empty string.
    const std::vector<std::string> expected =
        *row.browserGets ? std::vector<std::string>{row.browserGets} : std::vector<std::string>{};
    EXPECT_EQ(openedUrls(), expected);
  }
}

TEST_F(HelpViewerTest, BackAndForwardRetraceTheTopicsShown) {
  frmHelpViewer viewer;
  ASSERT_TRUE(viewer.showTopic(topics / "Basics.html"));
  EXPECT_FALSE(viewer.btnBack->isEnabled());
  Q_EMIT viewer.txtTopic->anchorClicked(QUrl("Borders%20and%20Edges.html"));
  // Asserted before the click because click() does nothing on a disabled button, and the topic
  // check after it would then fail for a less obvious reason.
  ASSERT_TRUE(viewer.btnBack->isEnabled());
  viewer.btnBack->click();
  EXPECT_EQ(viewer.currentTopic(), topics / "Basics.html");
  ASSERT_TRUE(viewer.btnForward->isEnabled());
  viewer.btnForward->click();
  EXPECT_EQ(viewer.currentTopic(), topics / "Borders and Edges.html");
}

// Help opened from a modal window (the machine window) can be used while that window stays
// open, and so can a viewer that was open before the modal window came. The clicks go the way
// of real ones, through the window system, where modality applies.
TEST_F(HelpViewerTest, TheViewerStaysUsableWhileAWindowIsModal) {
  for (const bool openedFirst : {false, true}) {
    SCOPED_TRACE(openedFirst ? "opened before the modal window" : "opened from the modal window");
    if (openedFirst) {
      ASSERT_TRUE(openHelpTopic(topics / "Basics.html"));
    }
    QDialog machineWindow;
    machineWindow.setWindowModality(Qt::ApplicationModal);
    machineWindow.show();
    QApplication::processEvents();
    if (!openedFirst) {
      ASSERT_TRUE(openHelpTopic(topics / "Basics.html"));
    }
    QApplication::processEvents();
    frmHelpViewer* viewer = helpViewerWindow();
    ASSERT_NE(viewer, nullptr);
    // Moves on to a second topic so that Back has somewhere to return to; the click below landed
    // only if Basics.html is shown again.
    Q_EMIT viewer->txtTopic->anchorClicked(QUrl("Borders%20and%20Edges.html"));
    // The click is sent to the window, so the button's centre must be given in the viewer's
    // coordinates.
    const QPoint back = viewer->btnBack->mapTo(viewer, viewer->btnBack->rect().center());
    QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {}, back);
    QApplication::processEvents();
    EXPECT_EQ(viewer->currentTopic(), topics / "Basics.html");
    machineWindow.close();
    // Closed within the loop so that the next pass opens a new viewer in its own order instead of
    // reusing this one.
    closeHelpViewer();
  }
}

TEST_F(HelpViewerTest, AWebPageNoBrowserCanOpenIsReported) {
  setUrlOpener([](const std::string&) { return false; });
  // The expected message is registered before the click, since the report is raised while the link
  // is being handled.
  dialogs().expectMessage("No browser could open https://example.org/quilting", msgbox::kOk,
                          "Internet Access Error");
  frmHelpViewer viewer;
  ASSERT_TRUE(viewer.showTopic(topics / "Basics.html"));
  Q_EMIT viewer.txtTopic->anchorClicked(QUrl("https://example.org/quilting"));
  EXPECT_EQ(viewer.currentTopic(), topics / "Basics.html");
  // The opener is set for the whole program, so one that records addresses and reports success is
  // installed for the tests that read openedUrls().
  setUrlOpener([](const std::string& url) {
    openedUrls().push_back(url);
    return true;
  });
}

TEST_F(HelpViewerTest, OneViewerServesTheProgramAndOnlyForTopics) {
  EXPECT_FALSE(openHelpTopic(topics / "Missing.html"));
  EXPECT_EQ(helpViewerWindow(), nullptr);

  ASSERT_TRUE(openHelpTopic(topics / "Basics.html"));
  frmHelpViewer* viewer = helpViewerWindow();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  // Without this attribute Qt does not count the viewer among the windows that keep the program
  // running, so an open help window cannot hold up its exit.
  EXPECT_FALSE(viewer->testAttribute(Qt::WA_QuitOnClose));
  // Larger than the offscreen screen as designed, it opens shrunk and placed on it.
  EXPECT_TRUE(viewer->screen()->availableGeometry().contains(
      QRect(viewer->pos(), viewer->size().grownBy(kAssumedWindowFrame))));

  ASSERT_TRUE(openHelpTopic(topics / "Borders and Edges.html"));
  // The same pointer shows that the second topic was loaded into the existing window.
  EXPECT_EQ(helpViewerWindow(), viewer);
  EXPECT_EQ(viewer->currentTopic(), topics / "Borders and Edges.html");
  EXPECT_TRUE(openedUrls().empty());
}

}  // namespace
}  // namespace farnolia
