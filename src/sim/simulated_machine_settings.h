#pragma once

// The settings of the simulated machine of --machine sim, kept in the program folder's
// supt/Preferences/SimulatedMachine: one setting a line, its name, a blank and its value.
//
//     HEADMODEL 16        the head model the motor board answers when asked (any of 1 to 255:
//                         the program knows 5, 7, 16, 17, 18 and 22); 22 without the line
//
// They are read as the program starts, before it connects to the boards: a changed setting takes
// effect at the next start of the program. Without the file the simulated machine is as it always
// was.

#include <filesystem>
#include <string>

namespace farnolia {

class SimMachine;

inline constexpr const char* kSimulatedMachineSettingsName = "SimulatedMachine";
inline constexpr int kSimulatedHeadModelByDefault = 22;

struct SimulatedMachineSettings {
  int headModel = kSimulatedHeadModelByDefault;
};

// supt/Preferences/SimulatedMachine under the program folder.
std::filesystem::path simulatedMachineSettingsPath();

// The settings the file holds. No file: the defaults. A file that cannot be read, or a line that
// names no setting or holds a value out of its range: *error says which (the file and the line)
// and that setting keeps its default; the others are taken.
SimulatedMachineSettings readSimulatedMachineSettings(const std::filesystem::path& file,
                                                      std::string* error);

// The machine takes the settings of the program folder's file (before the program connects to
// it). What went wrong reading them is returned ("" when nothing did).
std::string applySimulatedMachineSettings(SimMachine& machine);

}  // namespace farnolia
