#pragma once

// The simulated machine behind the FT_* calls: a motor board, a display board and, when a test
// asks, a foreign FTDI device, listed in a chosen order.
//
// Installing it (tests derive from FakeClockTest so that waits cost no real time):
//     auto machine = std::make_shared<SimMachine>();        // or SimMachine(SimMachineOptions)
//     installSimBackend(machine);                            // setFtdiBackend under the hood
//     ... the link code opens, identifies and drives the boards through FT_* ...
//     setFtdiBackend(nullptr);                               // back to no devices
//
// Reading what happened, as text (joinedLines makes one string of a log):
//     machine->motor().frameLog()     every frame as received, checksum field included
//     machine->motor().commandLog()   decoded commands: "MOVE ABS 1000 2000 D D", "SET ORIGIN"
//     machine->motor().eventLog()     refused frames, faults that struck, stray bytes
//     machine->motor().sewnLog()      "sew 0,0 -> 100,0" while the head runs, stitches, cuts
//     machine->motor().limitLog()     "left limit at -13714,0"
//     machine->display().screenText() the display's title, eight key labels and footer
//     machine->display().pressKey(3)  the board sends the key message for key 3
//     machine->motor().pushCarriage(1.0, 0.0)   a hand push while the motors are disengaged
//
// Timing of the link (SimMachineOptions::linkTiming, SimMachine::setLinkTiming, or a board's own
// setLinkTiming): off by default, every write reaches the board at once and an answer is
// readable as it is sent;
//     options.linkTiming = SimLinkTiming::realistic(seed);  // 256,000 baud, 10 bits a byte
//                                                           // each way; the latency timer
//                                                           // holds each answer 1-16 ms,
//                                                           // drawn per answer from the seed
//     options.linkTiming = SimLinkTiming::worstCase();      // the same, 16 ms every answer
//     options.linkTiming.fixedLatencyMs = 4;                 // any fixed wait of 1-16 ms
//     machine->setLinkTiming(SimLinkTiming::worstCase());   // or later, on a machine made
// With it on, FT_GetStatus's tx count is what has not yet crossed the wire, a frame is acted on
// once RTS has fallen and its last byte has crossed, and an answer reaches the host's receive
// queue when the latency timer fires after its last byte has crossed.
//
// Injecting faults: machine->motor().faults() (SimFaults: DTR, RTS, write, queue and modem
// failures, CTS never, silence, dropped, damaged and delayed bytes, a cut answer),
// machine->motor().unplug() / replug(), machine->addForeignDevice(), and the device order
// through SimMachineOptions::displayListedFirst or machine->attached().

#include "platform/ftdi_backend.h"
#include "sim/display_board.h"
#include "sim/motor_board.h"
#include "sim/sim_board.h"

#include <memory>
#include <string>
#include <vector>

namespace farnolia {

// An FTDI device that is not one of the machine's boards: it answers every frame with a line
// of its own.
class SimForeignDevice : public SimBoard {
 public:
  SimForeignDevice(std::string serialNumber = "FT4XK93A",
                   std::string description = "USB SERIAL CONVERTER");

 protected:
  void handleFrame(const std::string& frame) override;
};

struct SimMachineOptions {
  SimMotorConfig motor;
  // The time bytes take on each device's link (see SimLinkTiming); off by default, so that a
  // frame's answer is readable as soon as the frame is sent.
  SimLinkTiming linkTiming;
  bool withMotor = true;
  bool withDisplay = true;
  bool displayListedFirst = false;
  bool withForeignDevice = false;  // listed before the boards
};

class SimMachine {
 public:
  explicit SimMachine(SimMachineOptions options = {});

  SimMotorBoard& motor() { return *motor_; }
  SimDisplayBoard& display() { return *display_; }
  // The devices in the order the driver lists them (unplugged ones are skipped there).
  std::vector<std::shared_ptr<SimBoard>>& attached() { return attached_; }
  SimForeignDevice& addForeignDevice();
  // The timing of every device's link (each draws its latency from a seed of its own).
  void setLinkTiming(const SimLinkTiming& timing);
  const SimLinkTiming& linkTiming() const { return linkTiming_; }

  // Catches every board up with the clock.
  void advance();

 private:
  // The options' timing with a latency seed of the device's own.
  SimLinkTiming linkTimingOfDevice(std::uint64_t device) const;

  SimLinkTiming linkTiming_;
  std::shared_ptr<SimMotorBoard> motor_;
  std::shared_ptr<SimDisplayBoard> display_;
  std::vector<std::shared_ptr<SimBoard>> attached_;
};

// The backend over a simulated machine.
class SimFtdiBackend final : public FtdiBackend {
 public:
  explicit SimFtdiBackend(std::shared_ptr<SimMachine> machine);

  FT_STATUS deviceCount(std::uint32_t* count) override;
  FT_STATUS deviceText(std::uint32_t index, FtdiDeviceKey key, std::string* text) override;
  FT_STATUS open(FtdiDeviceKey key, std::string_view text,
                 std::unique_ptr<FtdiDevice>* device) override;

 private:
  std::vector<std::shared_ptr<SimBoard>> listed() const;
  std::shared_ptr<SimMachine> machine_;
};

// Puts the simulated machine behind the FT_* calls.
void installSimBackend(std::shared_ptr<SimMachine> machine);

}  // namespace farnolia
