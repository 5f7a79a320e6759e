#pragma once

// Commands of the sewing heads, relayed by the motor board: the PK heads (models 16, 17, 18)
// and the 8-series head (model 22) with its thread tension, bobbin level, ping count and the
// status byte decoded into headState.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace farnolia {

// The 8-series head's status, one byte split into its bits; 1 = set.
struct Bernina820 {
  std::int16_t NeedlePos = 0;
  std::int16_t FootPos = 0;
  std::int16_t ThreadBreak = 0;  // 1: thread in order
  std::int16_t Bobbin = 0;       // 1: bobbin in order
  std::int16_t BnBusy = 0;
  std::int16_t Safety = 0;
  std::int16_t Runstate = 0;
  std::int16_t MotorStall = 0;   // never reported: stays 0
  std::int16_t Failed = 0;
};
extern Bernina820 headState;

// Thread tension as "0." and two digits (or "1.00").
extern std::string currentTension;
extern std::int16_t headStatusByte;
extern std::string bobbinLevelValue;
extern std::string bobbinLevelText;
extern std::int16_t pingCountValue;

// The tension the file is created with when it is missing.
inline constexpr const char* kDefaultTension = "0.25";

void pkEnter();
void pkExit();
void pkReset();
void pkGo();
void pkStop();
void pkManual();
void needleUp();
void pkForceUp();
void footUp();
void footDown();
void singleStitch();
void activateHead();
void queryHead();
void getTension();
void bobbinLevel();
void pingCount();
// The cut and the tension steps after it, with their fixed pauses; whilePausing runs every
// tenth of a second of them (the windows stay live throughout).
void cutThread(const std::function<void()>& whilePausing = {});

// Sends the tension (a number as text) to the head and shows it; refuses (false, nothing
// sent) a value that is not a number from 0.10 to 1.00. currentTension is not changed.
bool setTension(const std::string& value);
// The tension the head goes back to after the program's own 0.40 (the cut, the check before a
// resume): the operator's, or, where that is none the head takes (no tension file read, a file
// without one, a value out of the head's range), the one a new tension file is given.
std::string tensionToGoBackTo(const std::string& operators);

// supt/Preferences/Machine Preferences under the program folder.
std::filesystem::path tensionFilePath();
// currentTension from the tension file; a missing file is created with kDefaultTension.
// False (currentTension unchanged) when the file cannot be read or created.
bool loadTension();
// Writes currentTension into the tension file, changing nothing else in it. False when the file
// cannot be read or written, with *error naming it and the reason; the file is then as it was.
bool saveTension(std::string* error = nullptr);

// Decodes headStatusByte into headState; a fault asks the run to stop (the thread, the bobbin or
// a failed head; not running while the head is on, with thread and bobbin in order).
void BNstate();

// The machine window shows the tension (times 100) through this handler.
void setTensionLabelHandler(std::function<void(const std::string& caption)> handler);

}  // namespace farnolia
