// The machine waits one way: every pause while the machine works, and every hand-made wait that
// pumps events until a time, goes through the wait that reads the keys (machine_busy.h), or a
// stop pressed meanwhile is not seen until it ends. This reads the machine's source folders and
// names every other sleep or pause; the few that are not "while the machine works" are listed
// below, each with the reason. Likewise every move reaches the motor board through the move
// writer: the scan of the whole source names every other move command.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace farnolia {
namespace {

namespace fs = std::filesystem;

struct AllowedWait {
  const char* file;      // under src/
  const char* function;  // the function holding the wait; "*" for the whole file
  const char* why;
  // The test that presses a key in the wait while the machine works, and holds that the stop
  // comes all the same ("Suite.Name"); null where the machine does not work meanwhile.
  const char* keyPressedIn = nullptr;
};

constexpr AllowedWait kAllowed[] = {
    {"machinewindow/machine_busy.cpp", "*", "the one wait itself",
     "StopWhileWorking.StopKeyAndEveryCloseStopTheCarriageAtOnce"},
    {"machinelink/wire_protocol.cpp", "machinePause",
     "the link's pause until the machine's wait is installed (the link alone, before the "
     "panel); installed, it is the machine's wait through the head's own time (SEW OFF, a "
     "stitch, the cut), the carriage standing",
     "StopBurstOnTheLink.ABurstThatBeganAsAStopNeverMovesSewsOrCutsAndAPressAfterAPauseActs"},
    {"machinelink/wire_protocol.cpp", "waitOnTimer",
     "a frame's handshake with the board, milliseconds on a working cable; a key pressed "
     "meanwhile is read as the frame ends",
     "StopWhileWorking.StopKeyAndEveryCloseStopTheCarriageAtOnce"},
    {"machinelink/wire_protocol.cpp", "waitOnClock",
     "the answer waits: where the machine works the head's and the carriage's answers read the "
     "keys through the installed wait and end on a stop asked meanwhile, the answer lost, late "
     "or damaged on the cable (waitMachineReply); the others are milliseconds (the transmit "
     "queue, a refusal's latency) or the boards' own questions, the machine at rest",
     "StopInAnAnswerWait.TheStopReachesTheBoardWithinHalfASecondWhateverTheAnswerDoes"},
    {"machinelink/usb_boards.cpp", "askIdentity", "opening the boards", nullptr},
    {"machinelink/usb_boards.cpp", "fullStart", "opening the boards", nullptr},
    {"machinelink/usb_boards.cpp", "reconnectBoards",
     "reconnecting the boards: the run is asked to stop and the key poll is off", nullptr},
    {"machinelink/frm_fw_loader.cpp", "*", "loading firmware: the machine does not work", nullptr},
    {"machinelink/bootloader_download.cpp", "*", "loading firmware: the machine does not work", nullptr},
    {"machinewindow/frm_kestrava.cpp", "frmKestrava::headAnswersPings",
     "before the remote display starts or as it is left: no key of the panel is read", nullptr},
    {"machinewindow/frm_kestrava.cpp", "frmKestrava::readyTheEightSeriesHead",
     "before the panel's first screen: no key of the panel is read yet", nullptr},
    {"machinewindow/frm_kestrava.cpp", "frmKestrava::stopRemoteDisplay",
     "leaving the remote display: the machine stands, and a key only asks it to stop", nullptr},
    {"sewing/calibration.cpp", "exitFrontPanel",
     "leaving the remote display from its menu: the machine stands and its keys go off", nullptr},
};

// Every move reaches the motor board through the move writer, which checks the board's answers
// (sewing/move_writer.h). The moves written elsewhere, each with the reason.
constexpr AllowedWait kAllowedMoves[] = {
    {"sewing/move_writer.cpp", "MoveWriter::move", "the writer itself", nullptr},
    {"machinelink/usb_boards.cpp", "fullStart",
     "opening the boards: the move that tells the encoders' scale, before any run (the writer, "
     "a layer above the link, checks its answers against that scale)", nullptr},
};

// The folders of the machine: what runs while it works.
constexpr const char* kMachineFolders[] = {"sewing", "frontpanel", "machinewindow", "machinelink"};

// A line of code without its comment.
std::string withoutComment(const std::string& line) {
  const std::size_t comment = line.find("//");
  return comment == std::string::npos ? line : line.substr(0, comment);
}

// The function a line at column 0 begins ("" when it begins none): the name before its first
// parenthesis, with its class.
std::string functionBegun(const std::string& line) {
  static const std::regex kDefinition(R"(^[A-Za-z_][\w:<>,&\* ]*?\b([A-Za-z_][\w:]*)\s*\()");
  std::smatch match;
  if (line.empty() || line[0] == ' ' || line[0] == '#' || line[0] == '}') return {};
  if (!std::regex_search(line, match, kDefinition)) return {};
  return match[1].str();
}

struct Wait {
  std::string file;
  int line = 0;
  std::string function;
  std::string text;
};

// Every sleep, every pause and every loop that pumps events until a time in the file.
std::vector<Wait> waitsIn(const fs::path& path, const std::string& name) {
  static const std::regex kSleep(
      R"(\b(sleepMs|pauseWithEvents|sleep_for|sleep_until|usleep|nanosleep|msleep)\s*\()");
  static const std::regex kTimedLoop(R"(\b(while|for)\s*\(.*\btickCount\(\))");
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<Wait> waits;
  std::string function;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string code = withoutComment(lines[i]);
    if (!code.empty() && code[0] != ' ' && code.find('(') != std::string::npos) {
      if (const std::string begun = functionBegun(code); !begun.empty()) function = begun;
    }
    // (The patterns are looked for only where their words are: the scan reads every file.)
    const bool mentionsSleep =
        code.find("sleep") != std::string::npos || code.find("pauseWithEvents") != std::string::npos;
    const bool mentionsClock = code.find("tickCount") != std::string::npos;
    bool wait = mentionsSleep && std::regex_search(code, kSleep);
    if (!wait && mentionsClock && std::regex_search(code, kTimedLoop)) {
      // A loop on the clock whose body pumps events: a wait of its own.
      int depth = 0;
      for (std::size_t j = i; j < lines.size() && j < i + 12; ++j) {
        const std::string body = withoutComment(lines[j]);
        if (body.find("pumpEvents()") != std::string::npos) wait = true;
        for (const char c : body) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (wait || (j > i && depth <= 0)) break;
      }
    }
    if (wait) waits.push_back({name, static_cast<int>(i + 1), function, code});
  }
  return waits;
}

// Every move command written straight to the motor board in the file.
std::vector<Wait> movesIn(const fs::path& path, const std::string& name) {
  static const std::regex kMove(R"(\bsendMotorCommand\s*\(\s*"move( abs| rel)?")",
                                std::regex::icase);
  std::ifstream in(path);
  std::vector<Wait> moves;
  std::string function;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::string code = withoutComment(line);
    if (!code.empty() && code[0] != ' ' && code.find('(') != std::string::npos) {
      if (const std::string begun = functionBegun(code); !begun.empty()) function = begun;
    }
    if (code.find("sendMotorCommand") != std::string::npos && std::regex_search(code, kMove)) {
      moves.push_back({name, number, function, code});
    }
  }
  return moves;
}

bool allowedBy(const Wait& found, std::span<const AllowedWait> list) {
  for (const AllowedWait& entry : list) {
    if (found.file != entry.file) continue;
    if (std::string(entry.function) == "*" || found.function == entry.function) return true;
  }
  return false;
}

// What `scan` finds in the sources under `folder` that `allowList` does not allow, a line each
// ("file:line in function: code"); filesRead counts the files read.
template <typename Scan>
std::vector<std::string> unallowedIn(const fs::path& src, const fs::path& folder, Scan scan,
                                     std::span<const AllowedWait> allowList,
                                     std::size_t& filesRead) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    ++filesRead;
    const std::string name = fs::relative(entry.path(), src).generic_string();
    for (const Wait& hit : scan(entry.path(), name)) {
      if (allowedBy(hit, allowList)) continue;
      found.push_back(hit.file + ":" + std::to_string(hit.line) + " in " +
                      (hit.function.empty() ? "?" : hit.function) + ": " + hit.text);
    }
  }
  return found;
}

std::string listed(const std::vector<std::string>& found) {
  std::string list;
  for (const std::string& line : found) list += "\n  " + line;
  return list;
}

TEST(MachineWaits, NoWaitInTheMachinesFoldersButTheOneThatReadsTheKeys) {
  const fs::path src = fs::path(FARNOLIA_SOURCE_DIR) / "src";
  std::size_t filesRead = 0;
  std::vector<std::string> found;
  for (const char* folder : kMachineFolders) {
    ASSERT_TRUE(fs::is_directory(src / folder)) << (src / folder);
    const std::vector<std::string> inFolder =
        unallowedIn(src, src / folder, waitsIn, kAllowed, filesRead);
    found.insert(found.end(), inFolder.begin(), inFolder.end());
  }
  EXPECT_GT(filesRead, 40u);
  EXPECT_TRUE(found.empty())
      << "waits that read no key (use waitUnlessStopped or waitReadingKeys of "
         "machinewindow/machine_busy.h, or machinePause in the link):"
      << listed(found);
}

// A wait the scan allows while the machine works is no wait a stop waits behind: a test presses
// a key in it. Each one named is a test of the tests' sources.
TEST(MachineWaits, AKeyIsPressedInEveryAllowedWaitWhileTheMachineWorks) {
  const fs::path tests = fs::path(FARNOLIA_SOURCE_DIR) / "tests";
  std::string sources;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tests)) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    sources.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int named = 0;
  for (const AllowedWait& wait : kAllowed) {
    if (wait.keyPressedIn == nullptr) continue;
    ++named;
    const std::string name = wait.keyPressedIn;
    const std::size_t dot = name.find('.');
    ASSERT_NE(dot, std::string::npos) << name;
    const std::string declared = name.substr(0, dot) + ", " + name.substr(dot + 1) + ")";
    EXPECT_NE(sources.find(declared), std::string::npos)
        << wait.file << " " << wait.function << ": no test " << name;
  }
  EXPECT_GE(named, 4);
}

TEST(MachineMoves, NoMoveReachesTheMotorBoardButThroughTheWriter) {
  const fs::path src = fs::path(FARNOLIA_SOURCE_DIR) / "src";
  std::size_t filesRead = 0;
  const std::vector<std::string> found = unallowedIn(src, src, movesIn, kAllowedMoves, filesRead);
  EXPECT_GT(filesRead, 100u);
  EXPECT_TRUE(found.empty())
      << "moves written straight to the motor board (write them through the MoveWriter of "
         "sewing/move_writer.h, which checks the board's answers):"
      << listed(found);
}

// The scan finds a move command in any spelling, and no other command.
TEST(MachineMoves, TheScanFindsEveryMoveCommand) {
  const fs::path file = fs::temp_directory_path() / "machine_moves_scan_sample.cpp";
  {
    std::ofstream out(file);
    out << "namespace farnolia {\n"
           "void jog() {\n"
           "  sendMotorCommand(\"Move Rel\", \"25\", \"0\", \"E\", \"E\");\n"
           "  sendMotorCommand( \"MOVE ABS\", x, y, \"J\", \"J\");\n"
           "  // sendMotorCommand(\"Move Abs\") in a comment is no move\n"
           "  sendMotorCommand(\"MOVE\");\n"
           "  sendMotorCommand(\"MOTOR DISABLE\");\n"
           "  sendMotorCommand(\"SEND\");\n"
           "}\n"
           "}\n";
  }
  const std::vector<Wait> moves = movesIn(file, "sample.cpp");
  fs::remove(file);
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0].line, 3);
  EXPECT_EQ(moves[0].function, "jog");
  EXPECT_EQ(moves[1].line, 4);
  EXPECT_EQ(moves[2].line, 6);
}

// The scan itself finds each kind of wait, and names the function holding it.
TEST(MachineWaits, TheScanFindsEveryKindOfWait) {
  const fs::path file = fs::temp_directory_path() / "machine_waits_scan_sample.cpp";
  {
    std::ofstream out(file);
    out << "namespace farnolia {\n"
           "void pauses() {\n"
           "  sleepMs(500);  // held\n"
           "  pauseWithEvents(200);\n"
           "  // sleepMs(1) in a comment is no wait\n"
           "}\n"
           "bool Window::byHand(int ms) {\n"
           "  const std::int64_t until = tickCount() + ms;\n"
           "  while (tickCount() < until) {\n"
           "    pollSomething();\n"
           "    pumpEvents();\n"
           "  }\n"
           "  while (tickCount() < until) readAnswer();\n"
           "  return true;\n"
           "}\n"
           "}\n";
  }
  const std::vector<Wait> waits = waitsIn(file, "sample.cpp");
  fs::remove(file);
  ASSERT_EQ(waits.size(), 3u);
  EXPECT_EQ(waits[0].line, 3);
  EXPECT_EQ(waits[0].function, "pauses");
  EXPECT_EQ(waits[1].line, 4);
  EXPECT_EQ(waits[2].line, 9);
  EXPECT_EQ(waits[2].function, "Window::byHand");
}

}  // namespace
}  // namespace farnolia
