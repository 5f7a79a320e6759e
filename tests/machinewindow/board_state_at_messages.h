#pragma once

// A dialog backend for tests on the simulated boards that notes, as each message comes, what
// the motor board is doing: a message that tells of the machine's state must come only once
// the board is in it.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialogs.h"
#include "sim/sim_boards.h"
#include "support/test_support.h"

namespace farnolia {

// While it lives, each message is answered by the script, and the motor board's state as the
// message comes is noted: whether its motors are engaged and its head runs.
class BoardStateAtEachMessage : public DialogBackend {
 public:
  explicit BoardStateAtEachMessage(std::shared_ptr<SimMachine> machine)
      : machine_(std::move(machine)) {
    setDialogBackend(this);
  }
  ~BoardStateAtEachMessage() override { setDialogBackend(&dialogs()); }
  int messageBox(const std::string& prompt, int style, const std::string& title) override {
    engagedAtMessage.push_back(machine_->motor().engaged());
    headRunningAtMessage.push_back(machine_->motor().headRunning());
    return dialogs().messageBox(prompt, style, title);
  }
  std::string openFile(const FileDialogRequest& request) override { return dialogs().openFile(request); }
  std::string saveFile(const FileDialogRequest& request) override { return dialogs().saveFile(request); }
  std::optional<RgbColor> chooseColor(RgbColor initial) override { return dialogs().chooseColor(initial); }

  std::vector<bool> engagedAtMessage, headRunningAtMessage;

 private:
  std::shared_ptr<SimMachine> machine_;
};

}  // namespace farnolia
