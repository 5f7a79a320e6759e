#pragma once

#include <functional>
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
  bool screenMaker = false;  // --screen-maker: the developer's screen maker instead of the program
};

// args are the program's arguments without the program name. On a bad argument *error says
// which one and why, and the result holds the defaults; otherwise *error is left empty.
CommandLineOptions parseCommandLine(const std::vector<std::string>& args, std::string* error);

// The lines printed by --help and after a bad argument.
std::string commandLineUsage();

// Reads an environment variable: nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// True when windows can be shown: an X11 or Wayland display, or a Qt platform chosen
// explicitly (QT_QPA_PLATFORM, offscreen for instance). Without one, Qt would abort the
// program on start.
bool graphicalSessionAvailable(const EnvironmentLookup& environment);

// Qt aborts the program (with a core dump) when its platform cannot start, for instance when the
// display named in DISPLAY does not answer. Between these two calls, around making the
// application object, that ends the program with kNoGraphicalSessionMessage and status 2.
void beginQtStart();
void endQtStart();

// The one line said when there is no graphical session.
inline constexpr const char* kNoGraphicalSessionMessage =
    "farnolia: needs a graphical session (DISPLAY or WAYLAND_DISPLAY), "
    "or QT_QPA_PLATFORM=offscreen";

}  // namespace farnolia
