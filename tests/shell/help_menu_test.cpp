/*
 * Checks the help menu against real files placed in the program's help folder. A test prepares
 * that folder first and builds the menu afterwards, because the topics on offer follow from what
 * lies there. Captions, button positions and sizes are read from menus that are not shown on
 * screen. Two tests go on to what a choice leads to: a topic opening in the program's own viewer
 * and a web page handed to a replaceable opener. Folder, viewer and opener outlive a single test,
 * so they are put back afterwards.
 */
#include "shell/help_menu.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/help_viewer.h"
#include "platform/modal.h"
#include "support/test_support.h"

namespace farnolia {
namespace {

// Names are appended straight to the folder, so helpFolder() has to end with a separator. An empty
// list still creates the folder. The temporary stream closes at the end of its statement, which
// leaves the file complete before a menu looks for it.
void makeHelpFiles(const std::vector<std::string>& names) {
  std::filesystem::create_directories(helpFolder());
  for (const auto& name : names) std::ofstream(helpFolder() + name) << "<html></html>";
}

// No help files and no help viewer left behind.
class HelpMenuTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has cut a test short. The viewer goes first, so no window is left on
  // a page whose file is already removed.
  void TearDown() override {
    closeHelpViewer();
    std::filesystem::remove_all(helpFolder());
  }
};

std::vector<std::string> shownCaptions(const frmHelpMenu& menu) {
  std::vector<std::string> captions;
  // The menu is usually not on screen here, so isVisible() would be false for its buttons.
  // isHidden() is true only for those hidden explicitly.
  for (const QPushButton* button : menu.helpButton) {
    if (!button->isHidden()) captions.push_back(button->text().toStdString());
  }
  return captions;
}

TEST_F(HelpMenuTest, OffersOnlyTheHtmlFilesAndSizesItselfToThem) {
  struct Row {
    std::vector<std::string> files;
    std::vector<std::string> captions;
    int heightTwips;
  };
  // Only the lower-case ending counts, so Shapes.HTML is left out along with Notes.txt. The
  // captions are sorted and lose their ending. Without topics the height is 980 twips; two topics
  // have one step of 480 between them and give 1980.
  const Row rows[] = {
      {{}, {}, 120 + 360 + 500},
      {{"Quilting.html", "Notes.txt", "Shapes.HTML", "Basics.html"},
       {"Basics", "Quilting"},
       600 + 480 + 400 + 500},
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(helpFolder());
    makeHelpFiles(row.files);
    frmHelpMenu menu;
    EXPECT_EQ(shownCaptions(menu), row.captions);
    EXPECT_EQ(menu.heightTwips(), row.heightTwips);
    // A pixel is 15 twips, rounded to the nearest: 980 / 15 = 65.33 gives 65, and 1980 / 15 gives
    // 132.
    EXPECT_EQ(menu.height(), static_cast<int>(std::lround(row.heightTwips / 15.0)));
  }
}

TEST_F(HelpMenuTest, OffersAtMostTwentyFilesInTwoColumns) {
  std::vector<std::string> files;
  // The letters a to v make 22 files, two more than fit, so u and v are dropped and t comes last.
  for (char c = 'a'; c <= 'v'; ++c) files.push_back(std::string(1, c) + ".html");
  std::filesystem::remove_all(helpFolder());
  makeHelpFiles(files);
  frmHelpMenu menu;
  const auto captions = shownCaptions(menu);
  // Has to stop the test on failure, since back() on an empty vector is undefined.
  ASSERT_EQ(captions.size(), 20u);
  EXPECT_EQ(captions.back(), "t");
  // The eleventh topic heads the second column, level with the first.
  EXPECT_EQ(menu.helpButton[10]->y(), menu.helpButton[0]->y());
  EXPECT_GE(menu.helpButton[10]->x(), menu.helpButton[0]->geometry().right());
  EXPECT_EQ(menu.helpButton[19]->y(), menu.helpButton[9]->y());
  EXPECT_GE(menu.width(), menu.helpButton[19]->geometry().right());
  // Ten rows have nine steps between them: 600 + 4320 + 400 + 500 = 5820 twips. The second column
  // adds width but no height.
  EXPECT_EQ(menu.heightTwips(), 600 + 9 * 480 + 400 + 500);

  // Eleven topics: the window is as tall as for ten, two columns wide.
  std::filesystem::remove_all(helpFolder());
  makeHelpFiles({files.begin(), files.begin() + 11});
  frmHelpMenu eleven;
  EXPECT_EQ(eleven.heightTwips(), menu.heightTwips());
  EXPECT_EQ(eleven.widthTwips(), menu.widthTwips());
  EXPECT_GT(eleven.widthTwips(), 4200);
}

// The topics that ship, the machine's among them, all fit the menu.
TEST_F(HelpMenuTest, EveryShippedTopicIsOffered) {
  // Without an overwrite option, copying onto a file that already exists throws, so the folder is
  // emptied first.
  std::filesystem::remove_all(helpFolder());
  std::filesystem::create_directories(helpFolder());
  std::filesystem::copy(std::filesystem::path(FARNOLIA_SOURCE_DIR) / "share/help/helpResources",
                        helpFolder());
  const std::size_t shipped = helpTopics(100).size();
  frmHelpMenu menu;
  const auto captions = shownCaptions(menu);
  EXPECT_EQ(captions.size(), shipped);
  for (const char* topic : {"Using the Machine", "Calibrating the Sewing Area",
                            "Placement Methods", "Sewing a Pattern", "Stopping and Resuming",
                            "Front Panel Keys", "Virtual Front Panel", "Getting Started"}) {
    EXPECT_NE(std::find(captions.begin(), captions.end(), topic), captions.end()) << topic;
  }
  // Every link between the topics finds its topic.
  const std::regex link("href=\"([^\":#]+)\"");
  for (const auto& entry : std::filesystem::directory_iterator(helpFolder())) {
    std::ifstream file(entry.path());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The expression accepts no colon or hash inside the quotes, so web addresses and links with a
    // fragment are passed over. The iterator refers to both text and link, which must outlive the
    // loop.
    for (std::sregex_iterator at(text.begin(), text.end(), link), end; at != end; ++at) {
      // Links are percent-encoded while file names are not: Getting%20Started.html has to become
      // "Getting Started.html" before the lookup.
      const std::string target =
          QUrl::fromPercentEncoding(QByteArray::fromStdString((*at)[1].str())).toStdString();
      EXPECT_TRUE(std::filesystem::exists(helpFolder() + target))
          << entry.path().filename() << " links to " << target;
    }
  }
  std::filesystem::remove_all(helpFolder());
}

TEST_F(HelpMenuTest, AButtonOpensItsTopicInTheHelpViewerAndClosesTheMenu) {
  makeHelpFiles({"Getting Started.html"});
  // Registered before showHelpMenu(), because the click has to happen while the menu is open.
  onModalShown("frmHelpMenu", [](QWidget& window) {
    static_cast<frmHelpMenu&>(window).helpButton[0]->click();
    EXPECT_FALSE(window.isVisible());
  });
  showHelpMenu();
  // No browser or desktop launcher is needed: the viewer is the program's own and outlives
  // the menu.
  EXPECT_TRUE(openedUrls().empty());
  const frmHelpViewer* viewer = helpViewerWindow();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->currentTopic(),
            std::filesystem::path(helpFolder() + "Getting Started.html").lexically_normal());
  closeHelpViewer();
}

TEST_F(HelpMenuTest, WebPageOpensInTheBrowserOrSaysWhyNot) {
  showWebPage("https://example.org/updates");
  EXPECT_EQ(openedUrls(), std::vector<std::string>{"https://example.org/updates"});

  setUrlOpener([](const std::string&) { return false; });
  dialogs().expectMessage("No browser could open https://example.org/updates", msgbox::kOk,
                          "Internet Access Error");
  showWebPage("https://example.org/updates");
  // The opener stays set after the test ends, so the failing one is replaced by one that records
  // again.
  setUrlOpener([](const std::string& url) {
    openedUrls().push_back(url);
    return true;
  });
}

}  // namespace
}  // namespace farnolia
