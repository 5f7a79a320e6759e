#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace farnolia {

// Windows RGB integer, red in the low byte (the same alias as in picture.h).
using RgbColor = std::int32_t;

// Message-box style bits and answers keep the classic numbers, because the program's
// code passes and compares them as plain integers.
namespace msgbox {
// Buttons (low four bits).
inline constexpr int kOkOnly = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kAbortRetryIgnore = 2;
inline constexpr int kYesNoCancel = 3;
inline constexpr int kYesNo = 4;
inline constexpr int kRetryCancel = 5;
// Icons.
inline constexpr int kCritical = 16;
inline constexpr int kQuestion = 32;
inline constexpr int kExclamation = 48;
inline constexpr int kInformation = 64;
// Default button.
inline constexpr int kDefaultButton1 = 0;
inline constexpr int kDefaultButton2 = 256;
inline constexpr int kDefaultButton3 = 512;
// Answers.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;

inline constexpr int buttonsOf(int style) { return style & 0xF; }
inline constexpr int iconOf(int style) { return style & 0xF0; }
inline constexpr int defaultButtonOf(int style) { return style & 0xF00; }
// The answer of the first button of a style (what Enter gives).
int firstAnswerOf(int style);
}  // namespace msgbox

// What a file dialog is asked to show. The filter is a text of pairs "description|mask",
// joined by "|"; a mask may list several patterns separated by ";".
struct FileDialogRequest {
  std::string title;
  std::string initialFolder;
  std::string filter;
  std::string defaultName;
};

// Answers a question by showing something to the user (or, in tests, from a script).
class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  virtual int messageBox(const std::string& prompt, int style, const std::string& title) = 0;
  // Full path of the chosen file, "" when cancelled or the dialog failed.
  virtual std::string openFile(const FileDialogRequest& request) = 0;
  virtual std::string saveFile(const FileDialogRequest& request) = 0;
  // nullopt when cancelled.
  virtual std::optional<RgbColor> chooseColor(RgbColor initial) = 0;
};

// Shows a modal message box; returns the answer number of the button pressed.
int showMessageBox(const std::string& prompt, int style, const std::string& title);
// "" when cancelled (the shell maps that to "CANCEL").
std::string openFileDialog(const FileDialogRequest& request);
// Does not ask about overwriting an existing file: the caller decides that.
std::string saveFileDialog(const FileDialogRequest& request);
std::optional<RgbColor> chooseColor(RgbColor initial);

// nullptr restores the real dialogs. The backend is not owned.
void setDialogBackend(DialogBackend* backend);
DialogBackend& dialogBackend();
DialogBackend& qtDialogBackend();

// Converts a "description|mask|..." filter into the list of Qt name filters
// ("Pictures (*.bmp *.jpg)"). A leading "|" is dropped.
std::string toQtNameFilters(const std::string& filter);

}  // namespace farnolia
