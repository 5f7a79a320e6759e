#include "platform/program_folder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv {
 public:
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    apply(name, value);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) apply(name, value);
  }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(ProgramFolderTest, ResolvesHomeOptionThenEnvironmentThenUserDataFolder) {
  using Opt = std::optional<std::string>;
  struct Row {
    Opt homeOption, farnoliaHome, xdgDataHome, home;
    std::string expected;
  };
  const Row rows[] = {
      {"/opt/q", "/env/f", "/xdg", "/home/u", "/opt/q"},
      {std::nullopt, "/env/f", "/xdg", "/home/u", "/env/f"},
      {"", "", "/xdg", "/home/u", "/xdg/farnolia"},
      {std::nullopt, std::nullopt, "", "/home/u", "/home/u/.local/share/farnolia"},
      {std::nullopt, std::nullopt, std::nullopt, "/home/v", "/home/v/.local/share/farnolia"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    ScopedEnv env;
    env.set("FARNOLIA_HOME", row.farnoliaHome);
    env.set("XDG_DATA_HOME", row.xdgDataHome);
    env.set("HOME", row.home);
    EXPECT_EQ(resolveProgramFolder(row.homeOption), fs::path(row.expected));
  }
}

// The files of a tree, relative to it, with their bytes.
std::map<std::string, std::string> filesOf(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[entry.path().lexically_relative(root).string()] = readWholeFileForTest(entry.path());
    }
  }
  return files;
}

TEST(ProgramFolderTest, SeedingCopiesMissingTreesTopsUpSupportFilesAndLeavesTheUsersOwnAlone) {
  TempFolder templ;
  templ.write("supt/Preferences/Preferences", "shipped preferences");
  templ.write("supt/auxfiles/Machines.xml", "<machines/>");
  templ.write("help/helpResources/Basics.html", "<p>help</p>");
  templ.write("Patterns/deep/star.tpf", "star");
  fs::create_directories(templ / "Patterns/empty");
  templ.write("Quilts/sample.qlt", "quilt");
  templ.write("README", "a loose file of the template is not copied");
  TempFolder home;
  home.write("supt/Preferences/Preferences", "the user's preferences");
  home.write("help.seeding/stale.html", "left by an interrupted start");
  home.write("Quilts/mine.qlt", "the user's quilt");

  std::string error;
  ASSERT_TRUE(seedProgramFolder(home.path(), templ.path(), &error)) << error;
  EXPECT_EQ(readWholeFileForTest(home / "supt/Preferences/Preferences"), "the user's preferences");
  EXPECT_EQ(readWholeFileForTest(home / "supt/auxfiles/Machines.xml"), "<machines/>")
      << "a support tree is topped up";
  EXPECT_EQ(readWholeFileForTest(home / "help/helpResources/Basics.html"), "<p>help</p>");
  EXPECT_FALSE(fs::exists(home / "help/stale.html"));
  EXPECT_EQ(readWholeFileForTest(home / "Patterns/deep/star.tpf"), "star");
  EXPECT_TRUE(fs::is_directory(home / "Patterns/empty"));
  EXPECT_FALSE(fs::exists(home / "Quilts/sample.qlt")) << "the user's own folder was topped up";
  EXPECT_FALSE(fs::exists(home / "README"));

  fs::remove(home / "Patterns/deep/star.tpf");
  ASSERT_TRUE(seedProgramFolder(home.path(), templ.path(), &error)) << error;
  EXPECT_FALSE(fs::exists(home / "Patterns/deep/star.tpf")) << "a removed pattern came back";
  for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
    EXPECT_NE(entry.path().extension(), ".seeding") << entry.path();
  }
}

// A program folder made by an earlier version, without a screen file and a placement picture
// shipped since, gets exactly those two; the files it has stay as they are.
TEST(ProgramFolderTest, AFolderOfAnEarlierVersionGetsTheSupportFilesShippedSince) {
  const fs::path shipped = installedProgramTemplate();
  TempFolder home;
  std::string error;
  ASSERT_TRUE(seedProgramFolder(home.path(), shipped, &error)) << error;
  const std::string screen = "supt/Resources/At Start.txt";
  const std::string picture = "supt/ktPlacementPics/MULTICENTER.bmp";
  const std::string changed = "supt/auxfiles/Machines.xml";
  const std::string userWork = "supt/Preferences/ktPreferences";
  ASSERT_TRUE(fs::remove(home / screen));
  ASSERT_TRUE(fs::remove(home / picture));
  ASSERT_TRUE(fs::remove(home / "Patterns/Star.tpf"));
  home.write(changed, "the user's machines");
  home.write(userWork, "the user's settings");
  std::map<std::string, std::string> expected = filesOf(home.path());

  ASSERT_TRUE(seedProgramFolder(home.path(), shipped, &error)) << error;
  expected[screen] = readWholeFileForTest(shipped / screen);
  expected[picture] = readWholeFileForTest(shipped / picture);
  EXPECT_EQ(filesOf(home.path()), expected);
}

TEST(ProgramFolderTest, SeedingFailsClearlyAndCreatesNothing) {
  TempFolder home;
  std::string error;
  EXPECT_FALSE(seedProgramFolder(home.path(), home / "no-such-template", &error));
  EXPECT_NE(error.find("no-such-template"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(home / "supt"));

  TempFolder templ;
  templ.write("supt/auxfiles/Machines.xml", "<machines/>");
  home.write("taken", "a file where the program folder should be");
  error.clear();
  EXPECT_FALSE(seedProgramFolder(home / "taken", templ.path(), &error));
  EXPECT_NE(error.find("taken"), std::string::npos) << error;
  EXPECT_EQ(readWholeFileForTest(home / "taken"), "a file where the program folder should be");
}

TEST(ProgramFolderTest, TheShippedTemplateIsFoundAndEachTestProcessHasItsOwnFolder) {
  const fs::path shipped = installedProgramTemplate();
  EXPECT_EQ(shipped, (fs::path(FARNOLIA_SOURCE_DIR) / "share").lexically_normal());
  for (const char* tree : {"supt/auxfiles", "help/helpResources"}) {
    EXPECT_TRUE(fs::is_directory(shipped / tree)) << tree;
  }
  EXPECT_TRUE(fs::is_directory(programFolder()));
  EXPECT_EQ(programFolder().parent_path(), fs::temp_directory_path());
}

}  // namespace
}  // namespace farnolia
