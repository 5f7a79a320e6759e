#pragma once

// Small helpers that every working area calls: the word-answered message box, the quilt save
// reminder, progress stepping, number entry, point geometry, eighths of an inch as text, spinner
// clamping and the event-pumping wait.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/rounding.h"

namespace farnolia {

// Shows a message box. The trimmed, joined, lower-cased button words choose the buttons: "ok",
// "okcancel", "yesno", "yesnocancel", anything else a plain OK box. Returns "ok", "yes", "no", "cancel" or "".
std::string askUser(const std::string& title, const std::string& prompt,
                    const std::string& word1, const std::string& word2, const std::string& word3);

// A failure the user must not take for a success (a file that could not be saved, for one):
// a message box with OK and the warning icon.
void warnUser(const std::string& title, const std::string& prompt);

// Offers to save a quilt that holds patterns and has changed since it was last saved or opened.
// -1 when the user cancels, else 0.
std::int32_t saveQuiltReminder();

void pushQuiltUndo();

// Fraction of work (0, 0.05, ... 0.95) the progress bars have reached; shared by all bars.
extern float progressStep;

// The value a progress bar must show after one step of stepProgressBar, or nullopt when it
// keeps its value. Advances progressStep by at most one 5 % step per call and falls back to 0
// at 95 % or when maximum is not positive.
std::optional<float> progressBarStep(double value, double maximum);

// Steps any bar with setValue(int) on a 0..100 scale.
template <class Bar>
void stepProgressBar(Bar& bar, double value, double maximum) {
  if (const std::optional<float> shown = progressBarStep(value, maximum)) {
    bar.setValue(static_cast<int>(roundHalfEven(*shown)));
  }
}

// What askNumber hands to the number-entry window and what the window gives back.
struct NumberEntryRequest {
  std::optional<double> enteredValue;  // empty until the window accepts a number
  double minimum = 0;
  double maximum = 0;
  double defaultValue = 0;
  std::int16_t integerOnly = 0;
  std::string fieldName;  // the field the number is for, shown by the window; may be empty
};
extern NumberEntryRequest numberEntryRequest;

// Shows the number-entry window modally; the window's owner installs it. While none is
// installed, askNumber gets no entry and returns its default.
extern std::function<void()> showNumberEntryWindow;

// The number the user accepted in the number-entry window, or the default when none was. The
// window names the field when a name is given.
double askNumber(double defaultValue, double minimum, double maximum, std::int16_t integerOnly,
                 const std::string& fieldName = {});

// Why a typed text is not a number the number entry takes within the limits, in its words
// ("This is not a number. Please re-enter the number"); nothing when it is one.
std::optional<std::string> numberEntryRefusal(const std::string& text, double minimum,
                                              double maximum, bool integerOnly);

// The progress splash window: a message above a bar of 0 to 20, shown without waiting.
void showProgressSplash(const std::string& message);
void closeProgressSplash();

// Direction from (x1, y1) to (x2, y2) in degrees, 0 up to 360, measured from +x towards +y.
float getAngle(double x1, double y1, double x2, double y2);

// Distance between two points, computed in double and returned in single precision.
float getDistance(double x1, double y1, double x2, double y2);

// 0 or more when the point lies within the tolerance of the segment (x1, y1)-(x2, y2) or of
// one of its ends: that distance. Otherwise negative: minus the distance from the segment's
// line, or, for a point within the tolerance of that line but beyond both ends, minus the
// distance to the nearer end.
double distanceFromLine(double x, double y, double x1, double y1, double x2, double y2,
                        double tolerance);

// Rotates (x, y) about the origin by whole or fractional degrees (factor 0.0174533).
void rotatePoint(double x, double y, double degrees, double& newX, double& newY);
template <class T>
void rotateByDegrees(T& x, T& y, double degrees) {
  double newX = 0;
  double newY = 0;
  rotatePoint(static_cast<double>(x), static_cast<double>(y), degrees, newX, newY);
  x = static_cast<T>(newX);
  y = static_cast<T>(newY);
}

// 1 when the value, rounded half to even, is odd, else 0.
std::int16_t isOdd(double value);

// Inches with a fraction in eighths: "-1 3/8", " 1/2", " 2", "0". A fractional part that is not
// an eighth after rounding to 3 decimals is left out.
std::string formatEighths(double inches);

// Reads "1 3/8", "3/8" or "2" into a number. A zero denominator reads as no fraction; a minus
// sign before a mixed number applies to its fraction too.
double parseFraction(const std::string& text);
// Whether parseFraction reads all of a text as the inches it shows, blanks around allowed: a
// number without sign ("2", "0.5"), a fraction of whole numbers whose denominator is not 0
// ("3/8"), or a whole number, blanks and such a fraction ("1 3/8"). Not: "", "1/0", "1/",
// "abc", "1 2", "-1", "2in".
bool isFractionText(const std::string& text);

// value + step, raised to the minimum, then lowered to the maximum (single precision).
float clampStep(float value, float minimum, float maximum, float step);

// The text with every occurrence of the one character `character` blanked out, then trimmed.
std::string blankOutChar(const std::string& text, const std::string& character);

// Processes window events until the tick count reaches the target; at least once. The target
// is read again on every pass.
void waitUntilTick(const std::int64_t& targetTick);

}  // namespace farnolia
