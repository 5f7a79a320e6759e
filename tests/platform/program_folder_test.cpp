/*
 * Checks how the program folder is chosen, filled from the shipped template and claimed by one
 * running copy. resolveProgramFolder picks the path, seedProgramFolder copies in what is missing,
 * and prepareProgramFolder does the seeding under a lock that a ProgramFolderHold keeps. The tests
 * build template and home in temporary folders, let the code run, then compare single files or
 * whole trees. The central rule is that the user's files survive: seeding adds but does not
 * overwrite, and a copy that fails to get the lock writes nothing.
 */
#include "platform/program_folder.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>

namespace farnolia {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv {
 public:
  // Only the first call for a name records the old value, so setting a variable twice still brings
  // back what stood there before the scope. A variable that did not exist is kept as nullopt,
  // which the destructor turns into unsetenv.
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      // The value is copied before apply runs, because setenv may change the storage that getenv
      // points into.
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
  // An empty option or variable counts as not given: in the third row both "" entries are passed
  // over and XDG_DATA_HOME decides, and in the fourth an empty XDG_DATA_HOME gives way to HOME.
  // The option and FARNOLIA_HOME name the folder itself, while the two data folders get "farnolia"
  // added below them.
  const Row rows[] = {
      {"/opt/q", "/env/f", "/xdg", "/home/u", "/opt/q"},
      {std::nullopt, "/env/f", "/xdg", "/home/u", "/env/f"},
      {"", "", "/xdg", "/home/u", "/xdg/farnolia"},
      {std::nullopt, std::nullopt, "", "/home/u", "/home/u/.local/share/farnolia"},
      {std::nullopt, std::nullopt, std::nullopt, "/home/v", "/home/v/.local/share/farnolia"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    // Declared inside the loop, so each row's variables are put back before the next row sets its
    // own.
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
    // Directories are left out, so a comparison of two such maps does not notice an empty folder.
    if (entry.is_regular_file()) {
      // Relative keys let trees under different roots be compared.
      files[entry.path().lexically_relative(root).string()] = readWholeFileForTest(entry.path());
    }
  }
  return files;
}

// Two rules are at work. The supt tree gets each file it lacks, while Patterns and Quilts are
// copied only when the whole folder is missing, so what a user has removed or collected there is
// left as it is.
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
  // A tree's staging folder has its name with ".seeding" added. One left over from a broken-off
  // start must not be merged into help, nor stay behind.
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

  // Patterns exists by now, so the second seeding has to leave the gap alone.
  fs::remove(home / "Patterns/deep/star.tpf");
  ASSERT_TRUE(seedProgramFolder(home.path(), templ.path(), &error)) << error;
  EXPECT_FALSE(fs::exists(home / "Patterns/deep/star.tpf")) << "a removed pattern came back";
  for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
    // The extension of "help.seeding" is ".seeding", so this check finds staging folders as well
    // as files.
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
  // This file is not put back into expected below, so the last comparison also proves that a
  // removed pattern stays removed.
  ASSERT_TRUE(fs::remove(home / "Patterns/Star.tpf"));
  home.write(changed, "the user's machines");
  home.write(userWork, "the user's settings");
  // Taken after the removals and the user's changes. Only the two support files are added to it
  // later, so any other file added, lost or altered makes the comparison fail.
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
  // A plain file stands where the folder should be, so nothing can be created below it, and it
  // must come through the attempt unchanged.
  home.write("taken", "a file where the program folder should be");
  error.clear();
  EXPECT_FALSE(seedProgramFolder(home / "taken", templ.path(), &error));
  EXPECT_NE(error.find("taken"), std::string::npos) << error;
  EXPECT_EQ(readWholeFileForTest(home / "taken"), "a file where the program folder should be");
}

// A first start into a full disk names the file that could not be made where the user will look
// for it, not in the staging folder that is gone by then.
TEST(ProgramFolderTest, AFailedFirstStartNamesTheFileWhereTheUserWillFindIt) {
  TempFolder templ;
  templ.write("supt/auxfiles/Machines.xml", std::string(4096, 'm'));
  TempFolder home;
  std::string error;
  {
    // The file is 4096 bytes long, far over this limit, so the copy breaks off partway as it would
    // on a full disk.
    const FileSizeLimit full(64);
    ASSERT_FALSE(seedProgramFolder(home.path(), templ.path(), &error));
  }
  EXPECT_NE(error.find((home / "supt/auxfiles/Machines.xml").string()), std::string::npos) << error;
  EXPECT_EQ(error.find(".seeding"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(home / "supt"));
}

// Every entry of a tree with its kind, size and modification time, the tree's own included.
std::map<std::string, std::string> stateOf(const fs::path& root) {
  std::map<std::string, std::string> state;
  const auto note = [&state, &root](const fs::path& path) {
    // lstat describes a symbolic link itself, not its target. The nanosecond times reveal a file
    // rewritten with the same bytes, and a directory's own time reveals an entry that was created
    // and removed again.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    state[path.lexically_relative(root).string()] =
        std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
        std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
  };
  note(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) note(entry.path());
  return state;
}

// A program folder lacking a shipped file, so that a copy that readies it would write there.
class TwoCopiesTest : public ::testing::Test {
 public:
  void SetUp() override {
    templ_.write("supt/auxfiles/Machines.xml", "<machines/>");
    templ_.write("supt/auxfiles/Added.txt", "shipped since");
    std::string error;
    ASSERT_TRUE(seedProgramFolder(home(), templ_.path(), &error)) << error;
    // Leaves one gap in an otherwise complete folder, so seeding it again has something to write.
    fs::remove(home() / "supt/auxfiles/Added.txt");
  }
  // A subfolder of the temporary folder, so that a test can delete the program folder altogether
  // and start with none.
  fs::path home() const { return home_ / "H"; }
  fs::path lockFile() const { return home() / kProgramFolderLockName; }

  TempFolder templ_;
  // Both folders are public because the row lambdas below reach them through a reference to the
  // fixture, not as its members.
  TempFolder home_;
};

TEST_F(TwoCopiesTest, ASecondCopyOnAFolderInUseEndsWritingNothingThereAndSaysWhy) {
  ProgramFolderHold first;
  ASSERT_EQ(prepareProgramFolder(home(), templ_.path(), first), "");
  ASSERT_TRUE(first.held());
  // The first preparation put this file back, so it is removed again. A second copy that seeded
  // before it looked at the lock would restore it and so change the recorded state.
  fs::remove(home() / "supt/auxfiles/Added.txt");
  const auto before = stateOf(home());

  ProgramFolderHold second;
  std::string note;
  const std::string told = prepareProgramFolder(home(), templ_.path(), second, &note);
  EXPECT_FALSE(second.held());
  EXPECT_EQ(told, programFolderInUseText(home()));
  EXPECT_NE(told.find("Farnolia is already running with this program folder"), std::string::npos);
  EXPECT_NE(told.find(home().string()), std::string::npos) << told;
  EXPECT_NE(told.find("--home"), std::string::npos) << told;
  EXPECT_EQ(note, "");
  EXPECT_EQ(stateOf(home()), before);
  // The refused attempt must not have loosened the first copy's hold.
  EXPECT_TRUE(first.held());
}

// What a copy finds left on the folder when it starts: the folder is its own in each case.
TEST_F(TwoCopiesTest, ALockLeftByNoRunningCopyIsTakenOver) {
  // Gives the pid of a process that has ended. The child leaves through _exit so that it does not
  // run the parent's exit handlers or flush its copied output buffers. Waiting for it matters too:
  // until it is reaped, it still exists as a zombie and its pid can look alive.
  const auto deadPid = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return std::to_string(child);
  };
  struct Row {
    const char* left;
    std::function<void(const TwoCopiesTest&)> leave;
  };
  const Row rows[] = {
      {"nothing: no folder yet", [](const TwoCopiesTest& test) { fs::remove_all(test.home()); }},
      {"the lock of a copy that ended", [](const TwoCopiesTest& test) {
         // The hold goes out of scope when the lambda returns, as with a copy that ends normally.
         ProgramFolderHold ended;
         ASSERT_EQ(ended.take(test.home()), ProgramFolderHold::Outcome::Held);
       }},
      {"the lock of a copy that died", [&deadPid](const TwoCopiesTest& test) {
         // The file starts with a pid that belongs to no process, so taking over depends on
         // noticing that its owner is gone.
         test.home_.write("H/" + std::string(kProgramFolderLockName), deadPid() + "\nfarnolia\n\n");
       }},
      {"a lock file cut short", [](const TwoCopiesTest& test) {
         // With an empty file there is no pid to look up, and still the folder must not stay
         // locked for good.
         test.home_.write("H/" + std::string(kProgramFolderLockName), "");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.left);
    row.leave(*this);
    ProgramFolderHold copy;
    EXPECT_EQ(prepareProgramFolder(home(), templ_.path(), copy), "");
    EXPECT_TRUE(copy.held());
    EXPECT_EQ(readWholeFileForTest(home() / "supt/auxfiles/Added.txt"), "shipped since");
    ProgramFolderHold another;
    // The second hold is in the same process and must be refused all the same, so a matching pid
    // does not let it in.
    EXPECT_EQ(another.take(home()), ProgramFolderHold::Outcome::InUse);
    // Releasing takes the lock file away, so the next row starts only with what it leaves there
    // itself.
    copy.release();
    EXPECT_FALSE(fs::exists(lockFile()));
  }
}

TEST(ProgramFolderTest, TheShippedTemplateIsFoundAndEachTestProcessHasItsOwnFolder) {
  const fs::path shipped = installedProgramTemplate();
  EXPECT_EQ(shipped, (fs::path(FARNOLIA_SOURCE_DIR) / "share").lexically_normal());
  for (const char* tree : {"supt/auxfiles", "help/helpResources"}) {
    EXPECT_TRUE(fs::is_directory(shipped / tree)) << tree;
  }
  EXPECT_TRUE(fs::is_directory(programFolder()));
  // The folder lies directly in the system's temporary folder, so tests that use programFolder()
  // do not touch the user's own.
  EXPECT_EQ(programFolder().parent_path(), fs::temp_directory_path());
}

}  // namespace
}  // namespace farnolia
