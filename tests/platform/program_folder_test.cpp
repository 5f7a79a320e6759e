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

TEST(ProgramFolderTest, SeedingCopiesTheMissingTreesAndLeavesTheUsersOwnAlone) {
  TempFolder templ;
  templ.write("supt/Preferences/Preferences", "shipped preferences");
  templ.write("supt/auxfiles/Machines.xml", "<machines/>");
  templ.write("help/helpResources/Basics.html", "<p>help</p>");
  templ.write("Patterns/deep/star.tpf", "star");
  fs::create_directories(templ / "Patterns/empty");
  templ.write("README", "a loose file of the template is not copied");
  TempFolder home;
  home.write("supt/Preferences/Preferences", "the user's preferences");
  home.write("help.seeding/stale.html", "left by an interrupted start");

  std::string error;
  ASSERT_TRUE(seedProgramFolder(home.path(), templ.path(), &error)) << error;
  EXPECT_EQ(readWholeFileForTest(home / "supt/Preferences/Preferences"), "the user's preferences");
  EXPECT_FALSE(fs::exists(home / "supt/auxfiles")) << "a tree the user has is never topped up";
  EXPECT_EQ(readWholeFileForTest(home / "help/helpResources/Basics.html"), "<p>help</p>");
  EXPECT_FALSE(fs::exists(home / "help/stale.html"));
  EXPECT_EQ(readWholeFileForTest(home / "Patterns/deep/star.tpf"), "star");
  EXPECT_TRUE(fs::is_directory(home / "Patterns/empty"));
  EXPECT_FALSE(fs::exists(home / "README"));

  fs::remove(home / "Patterns/deep/star.tpf");
  ASSERT_TRUE(seedProgramFolder(home.path(), templ.path(), &error)) << error;
  EXPECT_FALSE(fs::exists(home / "Patterns/deep/star.tpf")) << "a removed file came back";
  for (const auto& entry : fs::directory_iterator(home.path())) {
    EXPECT_NE(entry.path().extension(), ".seeding") << entry.path();
  }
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
