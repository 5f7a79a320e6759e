/*
 * Simulates the display board: it takes command frames, keeps the resulting screen in memory and
 * sends the replies. handleFrame finds the command in kDisplayCodes and hands it to runCommand,
 * which logs it and then answers or changes screen_. The drawing helpers write into screen_, from
 * which screenText makes a readable summary. Key presses and line noise go the other way, out
 * through send, and need an open board.
 */
#include "sim/display_board.h"

#include <algorithm>

namespace farnolia {

namespace {

using A = SimArgument;

// Each entry holds the code, whether the rest of the frame is its argument, and the name used in
// the log. For most DM codes the name also becomes screen_.firmwareScreen, so changing it changes
// what screenText prints.
constexpr SimCommandCode kDisplayCodes[] = {
    {"ATI3", A::none, "ATTEN"},
    {"VR", A::none, "DISPLAY VERSION"},
    {"TD", A::none, "DISPLAY DATE"},
    {"MDM", A::none, "BL DISPLAY VERSION"},
    {"MDD", A::none, "BL DISPLAY DATE"},
    {"EEW", A::rest, "WRITE DISPLAY SERIAL NUMBER"},
    {"EER", A::none, "READ DISPLAY SERIAL NUMBER"},
    {"SS1", A::none, "SURE STITCH ON"},
    {"SS0", A::none, "SURE STITCH OFF"},
    {"SS2", A::none, "PULSE MODE ON"},
    {"DG", A::rest, "DISPLAY GRAPHIC"},
    {"MB", A::rest, "MENU BUTTON TEXT"},
    {"ML", A::rest, "MENU LIST"},
    {"MT", A::rest, "MIDDLE LINE"},
    {"MN", A::none, "MENU NEXT"},
    {"MP", A::none, "MENU PREV"},
    {"DT", A::rest, "DISPLAY BUTTON TEXT"},
    {"DM01", A::none, "DISPLAY 6 BUTTONS"},
    {"DM02", A::none, "DISPLAY 8 BUTTONS"},
    {"DM00", A::none, "CLEAR DISPLAY NORMAL"},
    {"DM03", A::none, "CLEAR DISPLAY REVERSE"},
    {"DM04", A::none, "DISPLAY SETTINGS"},
    {"MS", A::rest, "MESSAGE SCREEN"},
    {"BL2", A::none, "BACKLIGHT BLUE"},
    {"BL1", A::none, "BACKLIGHT RED"},
    {"BL0", A::none, "BACKLIGHT OFF"},
    {"BL3", A::none, "BACKLIGHT BOTH"},
    {"MI", A::none, "MENU ITEM"},
    {"DM05", A::none, "MENU MAIN"},
    {"DM06", A::none, "MENU UPPER LEFT"},
    {"DM21", A::none, "MENU LOWER RIGHT"},
    {"DM07", A::none, "DISPLAY LOGO"},
    {"DM08", A::none, "MENU CAL"},
    {"DM18", A::none, "MENU PATTERN PLACEMENT"},
    {"DM09", A::none, "MENU NEEDLE"},
    {"DM19", A::none, "MENU STITCH"},
    {"DM10", A::none, "MENU BOBBIN"},
    {"DM11", A::none, "MENU START"},
    {"DM12", A::none, "MENU FINISH"},
    {"DM13", A::none, "MENU SINGLE POINT"},
    {"DM14", A::none, "MENU TWO POINT"},
    {"DM15", A::none, "MENU RECTANGLE"},
    {"DM16", A::none, "MENU TILTED RECTANGLE"},
    {"DM17", A::none, "MENU QUADRILATERAL"},
    {"DM20", A::none, "MENU CONSTANT SPEED"},
    {"DM30", A::none, "MENU MEASURE"},
    {"DM50", A::none, "MENU STITCH REGULATOR"},
    {"DM60", A::none, "MENU RECORD"},
    {"DM23", A::none, "HEADER BOX"},
    {"HK", A::rest, "HEADER KEY"},
    {"HS", A::rest, "HEADER TEXT"},
    {"FS", A::rest, "FOOTER TEXT"},
    {"CU", A::none, "CONTRAST UP"},
    {"CD", A::none, "CONTRAST DOWN"},
    {"CW", A::none, "CONTRAST SAVE"},
};

constexpr std::size_t kLabelLineWidth = SimTextLayout::kLabelWidth;
constexpr std::size_t kLineWidth = SimTextLayout::kColumns;

// The board's font draws the "~" that centres a title by half a character as a narrow blank.
std::string shownTitle(std::string title) {
  // Only a "~" that is the first character after the leading blanks is replaced; a later one
  // stays. An all-blank title comes back unchanged.
  const std::size_t first = title.find_first_not_of(' ');
  if (first != std::string::npos && title[first] == '~') title[first] = ' ';
  return title;
}

}  // namespace

// The numbers are the digits of the BL commands, so "BL2" gives 2 and "blue". Other values, 0
// included, read as "off".
const char* backlightName(int backlight) {
  switch (backlight) {
    case 1:
      return "red";
    case 2:
      return "blue";
    case 3:
      return "both";
    default:
      return "off";
  }
}

// The table lasts as long as the program, so the span may be kept.
std::span<const SimCommandCode> simDisplayCommandCodes() { return kDisplayCodes; }

// The base class is initialised before the member, so serialNumber is still whole when the base
// receives it and is moved from only afterwards.
SimDisplayBoard::SimDisplayBoard(std::string serialNumber, std::string description)
    : SimBoard(serialNumber, std::move(description)), displaySerial_(std::move(serialNumber)) {
  // Exactly 14 characters, padded or cut, because the EER reply splits the number into two halves
  // of 7.
  displaySerial_.resize(14, ' ');
  firmware() = {"ZE2832V", "2.14", "051223"};
  bootloader().config().guard = "QHLKZ";
  bootloader().config().afterLoad = {"ZE2832V", "2.15", "121226"};
}

// A display frame holds one command; the identity query may carry the motor frame's
// checksum field, which the display board ignores.
void SimDisplayBoard::handleFrame(const std::string& frame) {
  // An unknown frame is logged and gets no reply.
  const SimCommandCode* command = longestCodeAt(kDisplayCodes, frame);
  if (!command) {
    logEvent("unknown display command '" + visibleBytes(frame) + "' ignored");
    return;
  }
  // Everything after the code. It is passed on only for commands marked rest; for the others, such
  // as ATI3 with a checksum behind it, the tail is dropped.
  const std::string argument = frame.substr(std::string_view(command->code).size());
  runCommand(*command, command->argument == SimArgument::rest ? argument : std::string());
}

// The order of the branches matters: DM00, DM03, DM23 and DM07 have effects of their own and must
// be tested before the general "DM" prefix. Commands without a branch, such as SS1 or MN, are only
// logged.
void SimDisplayBoard::runCommand(const SimCommandCode& command, const std::string& argument) {
  const std::string code = command.code;
  if (code == "DG") {
    // Picture blocks carry binary rows; the log keeps only their size.
    logCommand(std::string(command.name) + " (" + std::to_string(argument.size()) + " bytes)");
    // Counted before drawPictureBlock checks the block, so refused blocks count as well.
    ++screen_.graphicBlocks;
    drawPictureBlock(argument);
    return;
  }
  logCommand(argument.empty() ? std::string(command.name)
                              : std::string(command.name) + " " + visibleBytes(argument));
  if (code == "ATI3") {
    send(kIdentity);
  } else if (code == "VR") {
    send(replyRecord('V', 0, firmware().model, firmware().version));
  } else if (code == "TD") {
    send(replyRecord('D', 0, firmware().date, "143000"));
  } else if (code == "MDM") {
    send(replyRecord('v', 0, "ZBL-D", "1.30"));
  } else if (code == "MDD") {
    send(replyRecord('d', 0, "041522", "090000"));
  } else if (code == "EEW") {
    // Stored in the same 14-character form as at construction: "ABC123" reads back as "ABC123 "
    // and seven blanks.
    displaySerial_ = argument;
    displaySerial_.resize(14, ' ');
  } else if (code == "EER") {
    send(replyRecord('N', 0, displaySerial_.substr(0, 7), displaySerial_.substr(7, 7)));
  } else if (code == "DM00" || code == "DM03") {
    clearScreen(code == "DM03");
  } else if (code == "DM23") {
    screen_.headerBox = true;
  } else if (code == "DM07") {
    screen_.logo = true;
  } else if (code.starts_with("DM")) {
    // Reached by the DM codes not handled above; DM08, for instance, sets "MENU CAL".
    screen_.firmwareScreen = command.name;
  } else if (code == "HS") {
    // The title is kept as it was sent, with its "~"; only the text row gets the form from
    // shownTitle. A new title also takes the logo off.
    screen_.title = argument;
    screen_.logo = false;
    writeText(SimTextLayout::kTitleRow, 0, shownTitle(argument), kLineWidth);
  } else if (code == "HK") {
    setKeyLabel(argument);
  } else if (code == "FS") {
    screen_.footer = argument;
    writeText(SimTextLayout::kFooterRow, 0, argument, kLineWidth);
  } else if (code.starts_with("BL")) {
    // The third character is the digit: "BL3" stores 3, which backlightName calls "both".
    screen_.backlight = code[2] - '0';
  } else if (code == "CU") {
    ++screen_.contrast;
  } else if (code == "CD") {
    --screen_.contrast;
  } else if (code == "CW") {
    screen_.contrastSaved = true;
  } else if (code == "MS" || code == "MT" || code == "MB" || code == "ML" || code == "DT") {
    // These five commands share one field, so the last one wins. The text is not written into
    // screen_.rows.
    screen_.message = argument;
  }
}

// Resets the whole screen and puts back what a clear must not lose: backlight, contrast and its
// saved flag, the block count and the picture bytes. A new field of SimScreen falls back to its
// default here unless it is carried over the same way.
void SimDisplayBoard::clearScreen(bool reversed) {
  const int backlight = screen_.backlight;
  const int contrast = screen_.contrast;
  const bool saved = screen_.contrastSaved;
  const int blocks = screen_.graphicBlocks;
  // Moved out before the reset and back after it, so the buffer keeps the size that
  // drawPictureBlock indexes into.
  std::vector<std::uint8_t> picture = std::move(screen_.picture);
  screen_ = SimScreen{};
  screen_.picture = std::move(picture);
  screen_.backlight = backlight;
  screen_.contrast = contrast;
  screen_.contrastSaved = saved;
  screen_.graphicBlocks = blocks;
  screen_.reversed = reversed;
}

// "HK", the key digit, the label as two lines of 9 characters, the invert flag.
void SimDisplayBoard::setKeyLabel(const std::string& argument) {
  // At least two characters are needed, the key digit and the invert flag; the label between them
  // may be empty.
  if (argument.size() < 2 || argument[0] < '1' || argument[0] > '8') {
    logEvent("key label ignored: '" + visibleBytes(argument) + "'");
    return;
  }
  SimKeyLabel& key = screen_.keys[argument[0] - '1'];
  // "3Sew1" sets key 3: the label is "Sew", padded to 18 characters, so line one is "Sew" with six
  // blanks, line two is blank, and the final "1" inverts the key.
  std::string label = argument.substr(1, argument.size() - 2);
  label.resize(2 * kLabelLineWidth, ' ');
  key.lines[0] = label.substr(0, kLabelLineWidth);
  key.lines[1] = label.substr(kLabelLineWidth, kLabelLineWidth);
  key.inverted = argument.back() == '1';
  // Any accepted label enables the key, even a blank one; clearScreen resets it with the rest.
  key.enabled = true;
  const int number = argument[0] - '0';
  for (int line = 0; line < 2; ++line) {
    writeText(SimTextLayout::keyRow(number) + line, SimTextLayout::keyColumn(number),
              key.lines[static_cast<std::size_t>(line)], kLabelLineWidth);
  }
}

// Text in a field of `width` characters of a row: cut, or padded with blanks.
void SimDisplayBoard::writeText(int row, int column, const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  // The field is exactly as long as the stretch it replaces, so the row keeps its length and
  // older, longer text leaves nothing behind.
  field.resize(width, ' ');
  screen_.rows[static_cast<std::size_t>(row)].replace(static_cast<std::size_t>(column), width, field);
}

// First and last display row (from 1), first and last column unit of 3 pixels (the display's
// left edge is unit 21), then the rows, top first.
void SimDisplayBoard::drawPictureBlock(const std::string& argument) {
  constexpr int kLeftUnit = 21;
  if (argument.size() < 4) {
    logEvent("picture block without its header");
    return;
  }
  // The header bytes go through uint8_t because char may be signed, and a value above 127 would
  // otherwise turn negative.
  const int firstRow = static_cast<std::uint8_t>(argument[0]);
  const int lastRow = static_cast<std::uint8_t>(argument[1]);
  const int firstUnit = static_cast<std::uint8_t>(argument[2]);
  const int lastUnit = static_cast<std::uint8_t>(argument[3]);
  // Units 21 to 22 give 3 * 2 = 6 columns. With rows 1 to 2 the block needs 4 + 2 * 6 = 16 bytes,
  // one for each column of each row.
  const int columns = 3 * (lastUnit - firstUnit + 1);
  const int rows = lastRow - firstRow + 1;
  // Keeps the copy below within the picture; its right edge is counted from unit 21, the left edge
  // of the display.
  const bool inside = firstRow >= 1 && lastRow <= SimScreen::kPictureRows && rows > 0 &&
                      firstUnit >= kLeftUnit && columns > 0 &&
                      3 * (lastUnit - kLeftUnit + 1) <= SimScreen::kPictureColumns;
  // The range test comes first, so rows and columns are positive by the time they are multiplied
  // as unsigned numbers. A block is taken whole or not at all.
  if (!inside || argument.size() != 4 + static_cast<std::size_t>(rows) * columns) {
    logEvent("picture block refused: rows " + std::to_string(firstRow) + "-" +
             std::to_string(lastRow) + ", units " + std::to_string(firstUnit) + "-" +
             std::to_string(lastUnit) + ", " + std::to_string(argument.size() - 4) + " bytes");
    return;
  }
  // Unit 21 starts at column 0, unit 23 at column 6.
  const int left = 3 * (firstUnit - kLeftUnit);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // Display rows count from 1 and the picture's from 0, hence firstRow - 1.
      screen_.picture[static_cast<std::size_t>(firstRow - 1 + r) * SimScreen::kPictureColumns +
                      left + c] = static_cast<std::uint8_t>(argument[4 + r * columns + c]);
    }
  }
  screen_.pictureShown = true;
}

// Backlight, title, the keys and the footer are always listed; the other lines appear only when
// set. The title shown is the one sent, not the form drawn in the row.
std::string SimDisplayBoard::screenText() const {
  std::string text = std::string("backlight: ") + backlightName(screen_.backlight) + "\n";
  if (!screen_.firmwareScreen.empty()) text += "screen: " + screen_.firmwareScreen + "\n";
  if (screen_.logo) text += "logo\n";
  if (screen_.pictureShown) text += "picture\n";
  text += "title: [" + screen_.title + "]\n";
  // Keys are numbered from 1 as on the board, and "-" marks one that has no label since the last
  // clear.
  for (std::size_t i = 0; i < screen_.keys.size(); ++i) {
    const SimKeyLabel& key = screen_.keys[i];
    text += "key " + std::to_string(i + 1) + ": ";
    if (key.enabled) {
      text += "[" + key.lines[0] + "|" + key.lines[1] + "]";
      if (key.inverted) text += " inverted";
    } else {
      text += "-";
    }
    text += "\n";
  }
  if (!screen_.message.empty()) text += "message: [" + screen_.message + "]\n";
  text += "footer: [" + screen_.footer + "]\n";
  return text;
}

bool SimDisplayBoard::pressKey(int key) {
  // A number outside 1 to 8 is turned away without a log entry.
  if (key < 1 || key > 8) return false;
  advance();
  if (!isOpen()) {
    logEvent("key " + std::to_string(key) + " pressed while the board is closed");
    return false;
  }
  logEvent("key " + std::to_string(key) + " pressed");
  // One bit for each key, then a zero byte: key 1 sends 1, key 4 sends 8, key 8 sends 128.
  const char message[2] = {static_cast<char>(1 << (key - 1)), 0};
  // The length is given explicitly because the message ends in a zero byte, which a plain C string
  // would lose.
  send(std::string_view(message, 2));
  return true;
}

// The frame takes the normal command path, so it is logged and can change the screen. Unlike
// pressKey, this method does not test whether the board is open.
void SimDisplayBoard::answerQuery(const std::string& frame) {
  advance();
  handleFrame(frame);
}

// Sends the bytes as they are, with no command or reply record around them. On a closed board they
// are dropped without a log entry.
void SimDisplayBoard::sendLineNoise(std::string_view bytes) {
  advance();
  if (!isOpen()) return;
  logEvent("line noise " + visibleBytes(bytes));
  send(bytes);
}

}  // namespace farnolia
