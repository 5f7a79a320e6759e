#pragma once

// Display-board commands by name, and the manual-stitching switches that speak to the motor
// board: carriage recording and sure stitch.

#include <cstdint>
#include <string>

namespace farnolia {

// -1 while the carriage path is recorded.
extern std::int16_t recordingFlag;
// -1 while sure stitch is on.
extern std::int16_t sureStitchFlag;
// Head model 5: on after sure stitch started the head with STARTSTOP.
extern std::int16_t startStopLatch;

// Sends the command of that name (any case) with its arguments to the display board; nothing
// happens without a display board or for a name that is not in the table.
void sendDisplayCommand(const std::string& name, const std::string& text1 = "",
                        const std::string& text2 = "", const std::string& text3 = "",
                        const std::string& text4 = "", const std::string& text5 = "");

void recordOn();
void recordOff();
void sureStitchOn(const std::string& speed);
void sureStitchOff();
void refreshPositions();

// The display board's picture of the sewing head (sent by the bitmap sender).
extern std::string bitmapPath;
// Reads the picture at bitmapPath afresh and sends it to the display board, its top row at
// display row firstRow and its left edge at pixel firstColumn. Nothing happens without a display
// board or a path; a file that cannot be read as a picture is reported and nothing is sent.
void sendDisplayBitmap(int firstRow, int firstColumn);

}  // namespace farnolia
