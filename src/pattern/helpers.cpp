/*
 * Turns typed or computed values into the answers, numbers and texts that dialogs and editors
 * need, mostly in functions that keep nothing between calls. Two globals are the exception:
 * progressStep carries the reached step from call to call for whichever bar is being advanced, and
 * numberEntryRequest takes the limits to the installed window and brings the answer back. For
 * inches as text, isFractionText judges the form, while parseFraction computes a value without
 * refusing anything.
 */
#include "pattern/helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/number_text.h"
#include "documents/quilt_file.h"
#include "documents/undo_snapshots.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "quiltedit/block_selection.h"

namespace farnolia {

float progressStep = 0.0f;
NumberEntryRequest numberEntryRequest;
std::function<void()> showNumberEntryWindow;

namespace {

// Cuts spaces only, so tabs stay; a text of nothing but spaces comes back empty.
std::string trimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// ASCII only, whatever the locale: the button words are plain English.
std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The words arrive joined without a separator, so their order counts: "yesno" gives two buttons,
// while "noyes" falls through to the plain OK box.
int messageBoxStyleFor(const std::string& joinedWords) {
  if (joinedWords == "ok") return msgbox::kOkOnly | msgbox::kInformation;
  if (joinedWords == "yesno") return msgbox::kYesNo | msgbox::kQuestion;
  if (joinedWords == "yesnocancel") return msgbox::kYesNoCancel | msgbox::kQuestion;
  // A caller that offers Cancel must get it: an OK-only box would take the user's way back.
  if (joinedWords == "okcancel") return msgbox::kOkCancel | msgbox::kExclamation;
  return msgbox::kOkOnly;
}

std::string answerWord(int answer) {
  switch (answer) {
    case msgbox::kOk: return "ok";
    case msgbox::kYes: return "yes";
    case msgbox::kNo: return "no";
    case msgbox::kCancel: return "cancel";
    default: return {};
  }
}

// Byte length of the UTF-8 sequence that starts with `lead`.
std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // A byte that cannot start a sequence counts as one character of its own.
  return 1;
}

bool isOneCharacter(const std::string& text) {
  // The length announced by the first byte must be the whole text: a two-byte letter passes, "ab"
  // does not, since its first byte announces 1 and the text has 2.
  return !text.empty() && utf8SequenceLength(static_cast<unsigned char>(text[0])) == text.size();
}

}  // namespace

std::string askUser(const std::string& title, const std::string& prompt,
                    const std::string& word1, const std::string& word2, const std::string& word3) {
  // An empty word vanishes in the join, so "Yes", "No" and "" become "yesno" and give a two-button
  // box.
  const std::string joined = lowerCase(trimBlanks(word1) + trimBlanks(word2) + trimBlanks(word3));
  return answerWord(showMessageBox(prompt, messageBoxStyleFor(joined), title));
}

void warnUser(const std::string& title, const std::string& prompt) {
  showMessageBox(prompt, msgbox::kOkOnly | msgbox::kExclamation, title);
}

namespace {

// "3,5": a number but for its comma, which the user wrote as the decimal mark.
bool isNumberWithDecimalComma(const std::string& text) {
  // Exactly one comma may be present. Text such as "1,2,3" is not read this way and gets the
  // general not-a-number message.
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return false;
  std::string withPoint = text;
  withPoint[comma] = '.';
  return wholeNumber(withPoint).has_value();
}

}  // namespace

std::optional<std::string> numberEntryRefusal(const std::string& text, double minimum,
                                              double maximum, bool integerOnly) {
  // "3,5" or "12abc" would otherwise be taken as 3 or 12 without the user noticing.
  const std::optional<double> number = wholeNumber(text);
  if (!number && isNumberWithDecimalComma(text)) {
    return "The decimal mark is a point (3.5, not 3,5). Please re-enter the number";
  }
  if (!number) return "This is not a number. Please re-enter the number";
  const double value = *number;
  // Must come before the limits: NaN is neither below a minimum nor above a maximum, so it would
  // pass both comparisons.
  if (!std::isfinite(value)) return "This is an invalid entry. Please re-enter the number";
  if (value < minimum) return "This is lower than the minimum limit. Please re-enter the number";
  if (value > maximum) return "This is higher than the maximum limit. Please re-enter the number";
  if (integerOnly && value != std::trunc(value)) {
    return "This number must be an integer. Please re-enter the number";
  }
  return std::nullopt;
}

std::int32_t saveQuiltReminder() {
  // 0 tells the caller to go on, so an empty or unchanged quilt passes without a question.
  if (quiltIsEmpty() || !quiltChangedSinceSaved()) return 0;
  const std::string answer = askUser("Save Quilt Reminder",
                                     "Do you wish to save your existing Quilt Design first?",
                                     "Yes", "No", "Cancel");
  if (answer == "yes") {
    // A quilt the user wanted saved is never discarded unsaved: a save that wrote nothing
    // (cancelled dialog, refused overwrite, failed write) cancels the caller's operation.
    return saveQuilt(0) ? 0 : -1;
  }
  return answer == "cancel" ? -1 : 0;
}

void pushQuiltUndo() { writeQuiltUndo(); }

std::optional<float> progressBarStep(double value, double maximum) {
  if (maximum > 0) {
    const float ratio = static_cast<float>(value) / static_cast<float>(maximum);
    if (ratio < 0.95f) {
      if (ratio <= progressStep) return std::nullopt;
      // The bar gets the step reached before this advance. With progressStep 0 and a ratio of
      // 0.15, the first call shows 0 and moves the step to 0.05, the next shows 5; a jump in the
      // work is thus caught up over several calls.
      const float shown = progressStep * 100.0f;
      progressStep += 0.05f;
      return shown;
    }
  }
  // The step is shared, so a value left high here would keep the next job's bar still until its
  // ratio had passed that value.
  progressStep = 0.0f;
  return 0.0f;
}

double askNumber(double defaultValue, double minimum, double maximum, std::int16_t integerOnly,
                 const std::string& fieldName) {
  // Drops the answer to the previous request; otherwise a window closed without accepting would
  // return that old number instead of the default.
  numberEntryRequest.enteredValue.reset();
  numberEntryRequest.fieldName = fieldName;
  numberEntryRequest.minimum = minimum;
  numberEntryRequest.maximum = maximum;
  numberEntryRequest.defaultValue = defaultValue;
  numberEntryRequest.integerOnly = integerOnly;
  if (showNumberEntryWindow) showNumberEntryWindow();
  return numberEntryRequest.enteredValue.value_or(defaultValue);
}

// Takes the angle of the absolute slope, 0 to 90, and then places it in its quadrant by the signs
// of dx and dy. From (0, 0) to (-1, 1) the slope is 1 and a is 45, so the result is 180 - 45 =
// 135. Vertical directions are answered first, as they would divide by zero; two equal points give
// 0.
float getAngle(double x1, double y1, double x2, double y2) {
  const float dx = static_cast<float>(x2 - x1);
  const float dy = static_cast<float>(y2 - y1);
  if (dx == 0.0f) {
    if (dy > 0) return 90.0f;
    if (dy < 0) return 270.0f;
    return 0.0f;
  }
  const float slope = std::fabs(dy / dx);
  const float a = static_cast<float>(std::atan(static_cast<double>(slope)) * 180.0 /
                                     3.14159265358979);
  if (dy > 0 && dx < 0) return 180.0f - a;
  if (dy < 0 && dx > 0) return 360.0f - a;
  if (dy < 0 && dx < 0) return a + 180.0f;
  if (dy == 0 && dx < 0) return 180.0f;
  return a;
}

float getDistance(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

double distanceFromLine(double x, double y, double x1, double y1, double x2, double y2,
                        double tolerance) {
  const double toFirst = getDistance(x, y, x1, y1);
  // The ends are tried before the line, so a point slightly past an end still counts as a hit.
  // Close to an end, the distance to that end is returned even where the line itself is nearer.
  if (toFirst <= tolerance) return toFirst;
  const double toSecond = getDistance(x, y, x2, y2);
  if (toSecond <= tolerance) return toSecond;

  const double ux = x2 - x1;
  const double uy = y2 - y1;
  const double angle = getAngle(0, 0, ux, uy);
  double rx = x - x1;
  double ry = y - y1;
  // Turning by minus the segment's angle lays the segment along the x axis: rx is then the
  // position along it and ry the offset across it. For (0, 0)-(10, 0) and tolerance 1, the point
  // (5, 0.5) gives 0.5, (5, 3) gives -3, and (14, 0.5) gives about -4.03, its distance to the
  // nearer end.
  rotateByDegrees(rx, ry, -angle);
  double lx = ux;
  double ly = uy;
  rotateByDegrees(lx, ly, -angle);

  const double across = std::fabs(ry);
  const bool withinSpan = (0 <= rx && rx <= lx) || (lx <= rx && rx <= 0);
  if (across > tolerance) return -across;
  if (withinSpan) return across;
  // Along the line but past both ends: its distance from the line may be 0, which would read
  // as a hit, so the distance to the nearer end is what it misses by.
  return -std::min(toFirst, toSecond);
}

void rotatePoint(double x, double y, double degrees, double& newX, double& newY) {
  const double r = degrees * 0.0174533;
  const double c = std::cos(r);
  const double s = std::sin(r);
  // x and y are copies, so newX and newY may refer to the caller's own coordinates without
  // spoiling the second formula.
  newX = x * c - y * s;
  newY = x * s + y * c;
}

std::int16_t isOdd(double value) {
  const double whole = roundHalfEven(value);
  // The remainder of infinity is NaN, which differs from 0 and would be reported as odd.
  if (!std::isfinite(whole)) return 0;
  // The remainder of a negative odd number is -1, hence the test against 0 and not against 1.
  return std::fmod(whole, 2.0) != 0 ? 1 : 0;
}

namespace {

const char* eighthsText(double fraction) {
  static const char* const kNames[] = {"", "1/8", "1/4", "3/8", "1/2", "5/8", "3/4", "7/8"};
  for (int eighths = 0; eighths < 8; ++eighths) {
    // Multiples of 0.125 are exact in binary, so comparing with == works once the caller has
    // rounded to 3 decimals.
    if (fraction == eighths * 0.125) return kNames[eighths];
  }
  return "";
}

std::string plainWholeNumber(double whole) {
  // The largest double has 309 digits before the point, so the buffer holds any finite value.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, whole, std::chars_format::fixed, 0);
  return std::string(text, result.ptr);
}

}  // namespace

std::string formatEighths(double inches) {
  if (inches == 0) return "0";
  const std::string sign = inches < 0 ? "-" : " ";
  double a = std::fabs(inches);
  std::string whole;
  if (a >= 1) {
    whole = plainWholeNumber(std::floor(a));
    a -= std::floor(a);
  }
  const std::string fraction = eighthsText(roundToDecimals(a, 3));
  // The trim removes the joining blank when one part is missing, while the sign stays outside it:
  // 0.5 becomes " 1/2", 2 becomes " 2", and -1.375 becomes "-1 3/8".
  return sign + trimBlanks(whole + " " + fraction);
}

double parseFraction(const std::string& text) {
  if (text == "0") return 0;
  std::string rest = text;
  double whole = 0;
  double fraction = 0;
  // For "1 3/8" the part before the first blank gives whole = 1 and the rest gives 3 / 8 = 0.375,
  // together 1.375. Without a blank, "3/8" leaves whole at 0.
  const auto blank = text.find(' ');
  if (blank != std::string::npos) {
    whole = leadingNumber(std::string_view(text).substr(0, blank));
    rest = text.substr(blank + 1);
  }
  const auto slash = rest.find('/');
  if (slash != std::string::npos) {
    const double numerator = leadingNumber(std::string_view(rest).substr(0, slash));
    const double denominator = leadingNumber(std::string_view(rest).substr(slash + 1));
    if (denominator != 0) fraction = numerator / denominator;
  }
  // Both conditions are needed: reading "3/8" here as well would count its numerator a second time
  // as whole inches.
  if (blank == std::string::npos && slash == std::string::npos) whole = leadingNumber(text);
  // "-1 1/2" is minus one and a half.
  if (std::signbit(whole)) return whole - fraction;
  return whole + fraction;
}

namespace {

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits with at most one point among them: "2", "0.5", ".5", "2.".
bool isUnsignedDecimal(std::string_view text) {
  // Splitting at the first point leaves a second one in the part after it, where allDigits refuses
  // it; a lone "." fails because both parts are empty.
  const auto point = text.find('.');
  if (point == std::string_view::npos) return allDigits(text);
  const std::string_view before = text.substr(0, point);
  const std::string_view after = text.substr(point + 1);
  return (before.empty() || allDigits(before)) && (after.empty() || allDigits(after)) &&
         !(before.empty() && after.empty());
}

bool isProperFractionPart(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view denominator = text.substr(slash + 1);
  // A denominator of zeros only, such as "0" or "00", is refused. The numerator may exceed the
  // denominator, so "9/8" passes.
  return allDigits(text.substr(0, slash)) && allDigits(denominator) &&
         denominator.find_first_not_of('0') != std::string_view::npos;
}

}  // namespace

bool isFractionText(const std::string& text) {
  const std::string trimmed = trimBlanks(text);
  const auto blank = trimmed.find(' ');
  if (blank == std::string::npos) {
    return isUnsignedDecimal(trimmed) || isProperFractionPart(trimmed);
  }
  // The trimmed text ends in a non-blank, so the search past the inner blanks always finds a
  // position. Both views point into trimmed, which outlives them.
  const std::string_view rest = std::string_view(trimmed).substr(trimmed.find_first_not_of(' ', blank));
  return allDigits(std::string_view(trimmed).substr(0, blank)) && isProperFractionPart(rest);
}

float clampStep(float value, float minimum, float maximum, float step) {
  float r = value + step;
  if (r < minimum) r = minimum;
  // Tested last, so the maximum wins should the two limits cross.
  if (r > maximum) r = maximum;
  return r;
}

std::string blankOutChar(const std::string& text, const std::string& character) {
  std::string copy = text;
  // An empty text or one of several characters replaces nothing; the copy is then only trimmed.
  if (isOneCharacter(character)) {
    // Searching on from at + 1 steps over the blank just written; when the character is itself a
    // blank, starting again at the same place would never end.
    for (std::size_t at = copy.find(character); at != std::string::npos;
         at = copy.find(character, at + 1)) {
      copy.replace(at, character.size(), " ");
    }
  }
  return trimBlanks(copy);
}

// The target is taken by reference so that an event handler run by pumpEvents can shorten or
// prolong the wait; the variable must therefore live until this returns.
void waitUntilTick(const std::int64_t& targetTick) {
  do {
    pumpEvents();
  } while (tickCount() < targetTick);
}

}  // namespace farnolia
