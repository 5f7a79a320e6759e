/*
 * Reads a small text file of names and values into a settings struct and hands the result to the
 * simulated machine's motor. The struct starts with its defaults and is filled line by line: a
 * line either changes it or yields a fault text, and the faults are joined into one message for
 * the caller. A fault therefore never stops the reading, and the motor's head model is set whether
 * or not anything went wrong.
 */
#include "sim/simulated_machine_settings.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "common/text_file.h"
#include "platform/program_folder.h"
#include "sim/sim_boards.h"

namespace farnolia {
namespace {

// The head model the board's S answer carries in its one code byte.
constexpr int kLowestHeadModel = 1;
constexpr int kHighestHeadModel = 255;

// from_chars takes neither leading blanks nor a plus sign, and the test at == end refuses anything
// after the digits: "16x" stops at the x and fails. A number out of range is still written to
// *value, so the caller may use it only after true.
bool wholeNumberIn(const std::string& text, int lowest, int highest, int* value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto [at, failure] = std::from_chars(begin, end, *value);
  return failure == std::errc{} && at == end && *value >= lowest && *value <= highest;
}

// The line's fault, "" when it was taken.
std::string takeLine(const std::string& line, SimulatedMachineSettings& settings) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::size_t last = line.find_last_not_of(" \t");
  const std::string text = line.substr(first, last - first + 1);
  const std::size_t blank = text.find_first_of(" \t");
  const std::string name = text.substr(0, blank);
  // Without a blank there is no value, and the empty text is refused later as a number. Blanks
  // inside a value stay: "HEADMODEL 16 17" gives "16 17", which is refused too.
  const std::size_t valueAt = blank == std::string::npos ? blank : text.find_first_not_of(" \t", blank);
  const std::string value = valueAt == std::string::npos ? std::string() : text.substr(valueAt);
  if (name != "HEADMODEL") return "\"" + text + "\" names no setting (HEADMODEL is the one)";
  int model = 0;
  if (!wholeNumberIn(value, kLowestHeadModel, kHighestHeadModel, &model)) {
    return "HEADMODEL \"" + value + "\" is no head model: write a whole number from 1 to 255";
  }
  settings.headModel = model;
  return {};
}

}  // namespace

std::filesystem::path simulatedMachineSettingsPath() {
  return programFolder() / "supt" / "Preferences" / kSimulatedMachineSettingsName;
}

SimulatedMachineSettings readSimulatedMachineSettings(const std::filesystem::path& file,
                                                      std::string* error) {
  SimulatedMachineSettings settings;
  std::error_code code;
  // With an error code exists does not throw; a path that cannot be queried counts as no file and
  // gives the defaults without an error.
  if (!std::filesystem::exists(file, code)) return settings;
  std::vector<std::string> lines;
  std::string readError;
  if (!readTextLines(file, lines, &readError)) {
    if (error) *error = "The simulated machine's settings " + file.string() + " cannot be read: " +
                        readError + ". The simulated head is model " +
                        std::to_string(settings.headModel) + ".";
    return settings;
  }
  std::string faults;
  for (const std::string& line : lines) {
    const std::string fault = takeLine(line, settings);
    // A faulty line does not undo the good ones, and of two good lines the later one holds.
    if (!fault.empty()) faults += (faults.empty() ? "" : "; ") + fault;
  }
  if (error && !faults.empty()) {
    *error = "In the simulated machine's settings " + file.string() + ": " + faults +
             ". The simulated head is model " + std::to_string(settings.headModel) + ".";
  }
  return settings;
}

std::string applySimulatedMachineSettings(SimMachine& machine) {
  std::string error;
  const SimulatedMachineSettings settings =
      readSimulatedMachineSettings(simulatedMachineSettingsPath(), &error);
  machine.motor().setHeadModel(settings.headModel);
  return error;
}

}  // namespace farnolia
