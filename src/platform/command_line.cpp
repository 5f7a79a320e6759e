/*
 * Turns the program's arguments into options and deals with a start that has no graphical session.
 * parseCommandLine walks the arguments once and reports trouble through its error string, so
 * callers must check that before using the options. beginQtStart and endQtStart bracket Qt's
 * start: in between, a fatal Qt message prints a plain notice and ends the process, while other
 * messages go on to the earlier handler.
 */
#include "platform/command_line.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <QtGlobal>

namespace farnolia {

namespace {

std::optional<MachineChoice> machineNamed(const std::string& name) {
  if (name == "usb") return MachineChoice::usb;
  if (name == "sim") return MachineChoice::sim;
  if (name == "none") return MachineChoice::none;
  return std::nullopt;
}

}  // namespace

CommandLineOptions parseCommandLine(const std::vector<std::string>& args, std::string* error) {
  error->clear();
  CommandLineOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") {
      options.help = true;
      continue;
    }
    if (arg == "--screen-maker") {
      options.screenMaker = true;
      continue;
    }
    if (arg != "--home" && arg != "--machine") {
      *error = "unknown option '" + arg + "'";
      // Options read so far are dropped, so a failed parse returns the defaults.
      return {};
    }
    // "--home --help" would otherwise make a folder named "--help".
    if (i + 1 == args.size() || args[i + 1].empty() || args[i + 1].starts_with("--")) {
      *error = arg == "--home" ? "--home needs a folder" : "--machine needs usb, sim or none";
      return {};
    }
    // Steps over the value: for "--home data --machine sim" the loop body starts at indexes 0 and
    // 2 only.
    const std::string& value = args[++i];
    if (arg == "--home") {
      options.home = value;
    } else if (auto machine = machineNamed(value)) {
      options.machine = *machine;
    } else {
      *error = "unknown machine '" + value + "' (use usb, sim or none)";
      return {};
    }
  }
  return options;
}

std::string commandLineUsage() {
  return "Usage: farnolia [--home DIR] [--machine usb|sim|none] [--screen-maker] [--help]\n"
         "  --home DIR       program folder (default $FARNOLIA_HOME, else\n"
         "                   $XDG_DATA_HOME/farnolia, else ~/.local/share/farnolia)\n"
         "  --machine KIND   usb: boards on USB (default); sim: simulated boards;\n"
         "                   none: no machine\n"
         "  --screen-maker   open the display board's screen maker on the program\n"
         "                   folder's supt/Resources instead of the program\n"
         "  --help           print this and exit\n";
}

namespace {

constexpr int kNoSessionStatus = 2;

QtMessageHandler& handlerBeforeStart() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

void endWhenQtCannotStart(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
  if (type != QtFatalMsg) {
    if (QtMessageHandler previous = handlerBeforeStart()) previous(type, context, message);
    return;
  }
  std::fprintf(stderr, "%s\n", kNoGraphicalSessionMessage);
  std::fflush(stderr);
  // Ends at once with status 2, running no destructors or atexit handlers, so Qt's own abort after
  // a fatal message is not reached. stderr is flushed by hand first.
  std::_Exit(kNoSessionStatus);
}

}  // namespace

// Pair each call with endQtStart: a second call in a row would store this handler as its own
// predecessor, and forwarding a message would recurse without end.
void beginQtStart() { handlerBeforeStart() = qInstallMessageHandler(endWhenQtCannotStart); }

void endQtStart() { qInstallMessageHandler(handlerBeforeStart()); }

bool graphicalSessionAvailable(const EnvironmentLookup& environment) {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = environment(name);
    // A variable that is set but blank counts as unset.
    if (value && *value) return true;
  }
  return false;
}

}  // namespace farnolia
