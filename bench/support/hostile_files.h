#pragma once

// What the hostile-file benchmarks share: the process's resident size and its peak (reset
// before each run, so a run's peak above the resting size can be reported), and a dialog
// backend that answers every message at once and every open dialog with one file.

#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "platform/dialogs.h"

namespace farnolia::bench {

// kB of the process's resident size: the current one ("VmRSS:"), or the peak since the last
// reset ("VmHWM:").
inline long residentKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return 0;
}

inline void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

class FileAnswer : public DialogBackend {
 public:
  explicit FileAnswer(std::string path) : path_(std::move(path)) {}
  int messageBox(const std::string&, int, const std::string&) override { return msgbox::kOk; }
  std::string openFile(const FileDialogRequest&) override { return path_; }
  std::string saveFile(const FileDialogRequest&) override { return {}; }
  std::optional<RgbColor> chooseColor(RgbColor) override { return std::nullopt; }

 private:
  std::string path_;
};

}  // namespace farnolia::bench
