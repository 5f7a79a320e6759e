#pragma once

#include <optional>
#include <string>
#include <vector>

namespace farnolia {

// What stands behind the machine boards.
enum class MachineChoice { usb, sim, none };

struct CommandLineOptions {
  std::optional<std::string> home;  // --home DIR
  MachineChoice machine = MachineChoice::usb;
  bool help = false;
};

// args are the program's arguments without the program name. On a bad argument *error says
// which one and why, and the result holds the defaults; otherwise *error is left empty.
CommandLineOptions parseCommandLine(const std::vector<std::string>& args, std::string* error);

// The lines printed by --help and after a bad argument.
std::string commandLineUsage();

}  // namespace farnolia
