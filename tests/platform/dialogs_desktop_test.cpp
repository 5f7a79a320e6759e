/*
 * Checks that a help file's path is opened as a file URL, its space written as %20, while a web
 * address goes out unchanged, in call order.
 */
#include "platform/desktop.h"
#include "support/desktop_recorder.h"

#include <gtest/gtest.h>

namespace farnolia {
namespace {

TEST(DesktopTest, HelpFilesOpenAsFileUrlsAndWebPagesAsGiven) {
  EXPECT_TRUE(openHelpFile("/opt/farnolia/help/helpResources/Quilt Basics.chm"));
  EXPECT_TRUE(openWebPage("https://example.com/support"));
  EXPECT_EQ(openedUrls(), (std::vector<std::string>{
                              "file:///opt/farnolia/help/helpResources/Quilt%20Basics.chm",
                              "https://example.com/support"}));
}

}  // namespace
}  // namespace farnolia
