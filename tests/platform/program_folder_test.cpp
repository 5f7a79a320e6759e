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

TEST(ProgramFolderTest, SeedingCopiesMissingFilesAndKeepsTheUsersOwn) {
  TempFolder templ;
  templ.write("Preferences/Preferences", "shipped preferences");
  templ.write("auxfiles/Machines.xml", "<machines/>");
  templ.write("auxfiles/deep/more/x.txt", "x");
  fs::create_directories(templ / "Patterns");
  TempFolder home;
  home.write("supt/Preferences/Preferences", "the user's preferences");

  std::string error;
  ASSERT_TRUE(seedProgramFolder(home.path(), templ.path(), &error)) << error;
  EXPECT_EQ(readWholeFileForTest(home / "supt/Preferences/Preferences"), "the user's preferences");
  EXPECT_EQ(readWholeFileForTest(home / "supt/auxfiles/Machines.xml"), "<machines/>");
  EXPECT_EQ(readWholeFileForTest(home / "supt/auxfiles/deep/more/x.txt"), "x");
  EXPECT_TRUE(fs::is_directory(home / "supt/Patterns"));

  home.write("supt/auxfiles/Machines.xml", "edited");
  ASSERT_TRUE(seedProgramFolder(home.path(), templ.path(), &error)) << error;
  EXPECT_EQ(readWholeFileForTest(home / "supt/auxfiles/Machines.xml"), "edited");
  for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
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
  templ.write("auxfiles/Machines.xml", "<machines/>");
  home.write("supt/auxfiles", "a file where the template has a folder");
  error.clear();
  EXPECT_FALSE(seedProgramFolder(home.path(), templ.path(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(readWholeFileForTest(home / "supt/auxfiles"), "a file where the template has a folder");
}

TEST(ProgramFolderTest, TheShippedTemplateIsFoundAndEachTestProcessHasItsOwnFolder) {
  EXPECT_EQ(installedSuptTemplate(), (fs::path(FARNOLIA_SOURCE_DIR) / "supt").lexically_normal());
  EXPECT_TRUE(fs::is_directory(programFolder()));
  EXPECT_EQ(programFolder().parent_path(), fs::temp_directory_path());
}

}  // namespace
}  // namespace farnolia
