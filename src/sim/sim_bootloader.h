#pragma once

// The bootloader each simulated board carries. A frame "JB$", the board's five guard
// characters and the checksum field sends the board into it (at once, or only after the
// firmware-load button was pressed); it then answers "^", takes "@&$" with "?" and its version,
// and takes the hex file line by line, answering each line from a script ("~" by default).
// After the last line (an end-of-file record) it answers "@" or "#" and, on "@", the board
// reports the firmware it was configured to receive.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace farnolia {

// What the board's firmware reports of itself (version and date replies).
struct SimFirmware {
  std::string model;
  std::string version;
  std::string date;  // MMDDYY
};

struct SimBootloaderConfig {
  std::string guard;             // five characters; the jump is refused with any others
  bool needsButton = false;      // "^" only after pressLoadButton
  bool answersReady = true;      // "?" to "@&$"
  std::string version = "1.30";  // after "?V"; empty: a bare "?" (an old bootloader)
  // Answers to the n-th line sent (counted from 1, resends included); "" is silence.
  std::map<int, std::string> lineAnswers;
  std::string endAnswer = "@";  // after the end-of-file record
  SimFirmware afterLoad;        // reported after a load ended with "@"
};

class SimBootloader {
 public:
  SimBootloaderConfig& config() { return config_; }
  const SimBootloaderConfig& config() const { return config_; }

  // A frame received by the board; true when it was the jump (taken or refused).
  bool takeFrame(std::string_view frame, std::string& answer, std::vector<std::string>& events);
  // Bytes written outside a frame while the bootloader runs; answer is what the board sends.
  bool active() const { return active_; }
  void receive(std::string_view bytes, std::string& answer, SimFirmware& firmware);
  // The firmware-load button on the board.
  void pressLoadButton(std::string& answer);

  // Lines received (resends included) and whether the last load ended with "@".
  const std::vector<std::string>& lines() const { return lines_; }
  bool loaded() const { return loaded_; }
  void leave() { active_ = waitingForButton_ = false; }

 private:
  void takeLine(const std::string& line, std::string& answer, SimFirmware& firmware);

  SimBootloaderConfig config_;
  bool active_ = false;
  bool waitingForButton_ = false;
  bool loaded_ = false;
  std::string pending_;
  std::vector<std::string> lines_;
};

}  // namespace farnolia
