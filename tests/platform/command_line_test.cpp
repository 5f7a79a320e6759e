/*
 * Command line parsing and the check for a display are tested through tables, one row per input.
 * Both take their input as arguments, the display check through a lookup function, so the test's
 * real environment plays no part. The last test runs Qt's fatal error handling in child processes,
 * since it ends the program.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include <QtGlobal>
#include <string>
#include <vector>

namespace farnolia {
namespace {

struct Row {
  std::vector<std::string> args;
  std::optional<std::string> home;
  MachineChoice machine;
  bool help;
  const char* errorNames;  // a word the error must contain; null when there is no error
  bool screenMaker = false;
};

TEST(CommandLineTest, ReadsOptionsOrSaysWhatIsWrong) {
  using enum MachineChoice;
  // A row with an error expects the defaults, even for options read before the fault: "--machine
  // none extra" gives usb, not none. Of a repeated option the last one wins, values are
  // case-sensitive, and an option name is not accepted as the value of --home.
  const Row rows[] = {
      {{}, std::nullopt, usb, false, nullptr},
      {{"--home", "/tmp/q r"}, "/tmp/q r", usb, false, nullptr},
      {{"--machine", "sim", "--home", "h"}, "h", sim, false, nullptr},
      {{"--machine", "none"}, std::nullopt, none, false, nullptr},
      {{"--machine", "usb"}, std::nullopt, usb, false, nullptr},
      {{"--machine", "none", "--machine", "sim"}, std::nullopt, sim, false, nullptr},
      {{"--help"}, std::nullopt, usb, true, nullptr},
      {{"--machine", "serial"}, std::nullopt, usb, false, "serial"},
      {{"--machine", "NONE"}, std::nullopt, usb, false, "NONE"},
      {{"--machine"}, std::nullopt, usb, false, "--machine"},
      {{"--home"}, std::nullopt, usb, false, "--home"},
      {{"--home", ""}, std::nullopt, usb, false, "--home"},
      {{"--home", "--help"}, std::nullopt, usb, false, "--home"},
      {{"--verbose"}, std::nullopt, usb, false, "--verbose"},
      {{"--machine", "none", "extra"}, std::nullopt, usb, false, "extra"},
      {{"-home", "h"}, std::nullopt, usb, false, "-home"},
      {{"--screen-maker", "--home", "h"}, "h", usb, false, nullptr, true},
      {{"--screen-maker=yes"}, std::nullopt, usb, false, "--screen-maker=yes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    // Filled beforehand to show that a successful parse clears the old text.
    std::string error = "stale";
    const CommandLineOptions options = parseCommandLine(row.args, &error);
    if (row.errorNames) {
      EXPECT_NE(error.find(row.errorNames), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
    EXPECT_EQ(options.home, row.home);
    EXPECT_EQ(options.machine, row.machine);
    EXPECT_EQ(options.help, row.help);
    EXPECT_EQ(options.screenMaker, row.screenMaker);
  }
}

TEST(CommandLineTest, WindowsNeedADisplayOrAChosenQtPlatform) {
  struct Row {
    std::map<std::string, std::string> environment;
    bool available;
  };
  // A variable that is set but empty counts as not set; any one of the three with a value is
  // enough.
  const Row rows[] = {
      {{}, false},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, false},
      {{{"DISPLAY", ":0"}}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
  };
  for (const Row& row : rows) {
    // Answers as getenv does, with null for a missing name. The pointer leads into the row's own
    // map, so it stays valid during the call.
    const auto lookup = [&row](const char* name) -> const char* {
      const auto found = row.environment.find(name);
      return found == row.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(graphicalSessionAvailable(lookup), row.available) << row.environment.size();
  }
}

TEST(CommandLineTest, AQtPlatformThatCannotStartEndsTheProgramWithTheOneLine) {
  // Between beginQtStart and endQtStart a fatal Qt message becomes an exit with code 2 and the
  // program's own line on stderr. After endQtStart the same call aborts with SIGABRT.
  EXPECT_EXIT(
      {
        beginQtStart();
        qFatal("could not connect to display");
      },
      ::testing::ExitedWithCode(2), "needs a graphical session");
  // Once started, a fatal message is Qt's own again.
  EXPECT_EXIT(
      {
        beginQtStart();
        endQtStart();
        qFatal("a fault after start");
      },
      ::testing::KilledBySignal(SIGABRT), "a fault after start");
}

}  // namespace
}  // namespace farnolia
