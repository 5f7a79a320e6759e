#pragma once

// The simulated display board: decodes the display commands (no checksum field) into a screen
// model, answers the information queries with 17-byte records, and sends a two-byte key
// message for each key pressed.

#include "sim/motor_board.h"
#include "sim/sim_board.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace farnolia {

// Where the display puts its text: kRows rows of kColumns fixed-width characters. The title
// stands on the top row and the footer on the bottom one; each key's label takes two rows of
// kLabelWidth characters beside its key, keys 1-4 at the left edge and 5-8 at the right edge,
// top to bottom, with a blank row between two keys and between the keys and the title or the
// footer. The keys themselves sit beside the display at the height of their labels.
struct SimTextLayout {
  static constexpr int kColumns = 20;
  static constexpr int kLabelWidth = 9;
  static constexpr int kTitleRow = 0;
  static constexpr int kFirstKeyRow = 2;
  static constexpr int kKeyPitch = 3;  // rows from one key's label to the next one's
  static constexpr int kFooterRow = kFirstKeyRow + 4 * kKeyPitch;
  static constexpr int kRows = kFooterRow + 1;

  // The first of the two rows of key 1..8's label, and its first column.
  static constexpr int keyRow(int key) { return kFirstKeyRow + kKeyPitch * ((key - 1) % 4); }
  static constexpr int keyColumn(int key) { return key <= 4 ? 0 : kColumns - kLabelWidth; }
};

struct SimKeyLabel {
  std::array<std::string, 2> lines;  // two lines of 9 characters
  bool inverted = false;
  bool enabled = false;  // a label was given since the screen was cleared
};

// What the display shows.
struct SimScreen {
  SimScreen() { rows.fill(std::string(SimTextLayout::kColumns, ' ')); }

  // The text as it stands on the display, row by row (the title, the key labels and the footer
  // at their places of SimTextLayout).
  std::array<std::string, SimTextLayout::kRows> rows;
  std::string title;
  std::array<SimKeyLabel, 8> keys;
  std::string footer;
  int backlight = 0;      // 0 off, 1 red, 2 blue, 3 both
  bool reversed = false;  // cleared to the reverse colours
  bool headerBox = false;
  bool logo = false;
  std::string firmwareScreen;  // a screen the firmware draws itself ("MENU MAIN", ...)
  std::string message;         // message screen, middle line and menu texts
  int contrast = 0;            // steps up (+) or down (-) since power-on
  bool contrastSaved = false;
  int graphicBlocks = 0;  // picture blocks received
  // The picture drawn by the blocks: kPictureRows rows of kPictureColumns darkness bytes (0
  // white, 255 black), top row first. Shown until the screen is cleared.
  std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(kPictureRows * kPictureColumns);
  bool pictureShown = false;
  static constexpr int kPictureRows = 128;
  static constexpr int kPictureColumns = 129;
};

// Name of a backlight value: "off", "red", "blue", "both".
const char* backlightName(int backlight);

std::span<const SimCommandCode> simDisplayCommandCodes();

class SimDisplayBoard : public SimBoard {
 public:
  SimDisplayBoard(std::string serialNumber = "KD240203",
                  std::string description = "KESTRAVA DISPLAY");

  static constexpr const char* kIdentity = "ZE2832V DISPLAY  ";

  const SimScreen& screen() const { return screen_; }
  // The screen as text, a line for the backlight, the title, each key and the footer.
  std::string screenText() const;

  // Presses key 1..8 (1-4 left, 5-8 right, top to bottom): the board sends the key's bit and
  // a 0 byte. Other numbers are ignored (false).
  bool pressKey(int key);
  // Answers a query (its frame's text, "VR" say) as though the frame had just come: a record no
  // one waits for, as a late answer is.
  void answerQuery(const std::string& frame);
  // Bytes a fault on the cable makes out of nothing (line noise): they reach the host as though
  // the board had sent them.
  void sendLineNoise(std::string_view bytes);

 protected:
  void handleFrame(const std::string& frame) override;
  // The board holds DSR while DTR is up: it drops it once a picture block is taken.
  bool dsr() const override { return dtr(); }

 private:
  void runCommand(const SimCommandCode& command, const std::string& argument);
  void clearScreen(bool reversed);
  void setKeyLabel(const std::string& argument);
  void writeText(int row, int column, const std::string& text, std::size_t width);
  void drawPictureBlock(const std::string& argument);

  SimScreen screen_;
  std::string displaySerial_;
};

}  // namespace farnolia
