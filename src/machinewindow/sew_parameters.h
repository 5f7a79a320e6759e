#pragma once

// The sewing settings of the machine side (kept in ktPreferences, see sew_preferences.h).

#include <cstdint>
#include <string>

namespace farnolia {

struct SewSettings {
  // "One Point", "Two Points", "Block", "Tilted Block", "Four Points", "Multi-Point"; "" unset.
  std::string placementMethod;
  // "Start Point", "End Point", "Center", "Block Corner", "Stretch", "Scale", "Fit",
  // "Border Only"; "" unset.
  std::string fillMethod;
  // Inches. Setting patternMargin through setPatternMargin clears the height and width margins.
  float patternMargin = 0;
  float patternMarginHeight = 0;
  float patternMarginWidth = 0;
  float ditchMargin = 0;
  std::int16_t tieOffs = 0;
  std::int16_t TrimPause = 0;      // 0 or 1
  std::int16_t PreserveAngle = 0;  // degrees
  std::int16_t regVal = 0;         // manual speed 1..10
  std::string recordOnOff = "OFF";  // "ON" or "OFF"
  std::string manualStitchMode;
  std::string machineOnOff;          // sewing head "ON" or "OFF" in manual stitching
  std::int32_t TotalStitches = 0;    // rows of the point list, or preview stitches
  std::string filename;              // the stitch-out preview file

  void setPatternMargin(float margin) {
    patternMargin = margin;
    patternMarginHeight = 0;
    patternMarginWidth = 0;
  }
  // A density below 6 stitches per inch is read and stored as 8.
  std::int16_t stitchesPerInch() const { return stitchesPerInch_ < 6 ? 8 : stitchesPerInch_; }
  void setStitchesPerInch(std::int16_t value) { stitchesPerInch_ = value < 6 ? 8 : value; }

 private:
  std::int16_t stitchesPerInch_ = 8;
};

extern SewSettings SewParameters;
// Only its TotalStitches is used: the stitches written to the stitch-out preview file.
extern SewSettings previewStitchCounter;

}  // namespace farnolia
