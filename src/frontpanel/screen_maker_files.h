#pragma once

// The screen maker's side of the screen files: one screen as the maker's boxes hold it, written
// as a whole screen file (every key, in a fixed order, values as typed) and read back into the
// boxes; a save gives the screen its handle from the screen files of the folder.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontpanel/screen_files.h"

namespace farnolia {

enum class ScreenMode { none, text1, text2, bitmap, text3 };

// "TEXT1", "TEXT2", "BITMAP", "TEXT3"; "" for none.
std::string screenModeWord(ScreenMode mode);
// The mode a word names exactly, or nullopt.
std::optional<ScreenMode> screenModeOfWord(const std::string& word);

struct ScreenKeyBoxes {
  std::string text;
  std::string screen;  // the screen file the key leads to
  std::string proc;    // the action the key runs
  bool operator==(const ScreenKeyBoxes&) const = default;
};

// What the screen maker's boxes hold.
struct ScreenForm {
  std::string handle;                   // lblHandle
  std::string screenName = "Screen Name";  // txtScreenName: the file name
  ScreenMode mode = ScreenMode::text1;  // optScreens
  std::string backColor = "None";       // Combo1
  std::string bitmapFile = ".bmp";      // txtBitMapFile
  std::array<ScreenKeyBoxes, 8> keys;   // txtK1 .. txtK8
  std::array<std::string, 12> middle;   // txtMiddle 0..11
  std::string header;                   // txtHeader
  std::string footer;                   // txtFooter
  std::array<bool, 8> enable{true, true, true, true, true, true, true, true};  // chkEn
  std::array<bool, 8> invert{};                                                // chkInv
  bool operator==(const ScreenForm&) const = default;
};

// Empties the boxes: keys and middle lines empty, back light "None", bitmap ".bmp", every key
// enabled and not inverted. Handle, name, mode, header and footer stay.
void clearScreenForm(ScreenForm& form);

// The 60 lines of the screen file fileName (SCREENNAME is the name without ".txt").
std::vector<std::string> screenFileLines(const ScreenForm& form, const std::string& fileName);

// The first box whose text a screen file cannot hold ("|" or a line break), named for the
// user, or nullopt.
std::optional<std::string> unwritableBox(const ScreenForm& form);

// The screen file name a typed or chosen name stands for: its base name (after the last "\" or
// "/"), with ".txt" appended when missing (an upper-case ".TXT" becomes ".txt", as only ".txt"
// files are read). Refused with the reason: an empty name, "." or "..", and the maker's work
// name "temp.txt".
struct ScreenFileName {
  std::optional<std::string> name;
  std::string refusal;
};
ScreenFileName screenFileNameOf(const std::string& typed);

// Writes the screen in the boxes as folder/fileName (through a temp file renamed over it, so a
// failure leaves the old file). An empty result on success, else the reason.
std::string saveScreenFile(const std::filesystem::path& folder, const std::string& fileName,
                           const ScreenForm& form);

// Fills the boxes from the screen file at path: the boxes are emptied (clearScreenForm), the
// name box takes the file's name, and every key of the file goes to its box (the "::" split of
// the screen reader). A file that cannot be read, has a line without "::", no ENDOFFILE, or an
// ENABLE/INVERT value other than 0 or 1 is refused and the boxes stay as they were.
std::optional<ScreenFileError> loadScreenIntoForm(const std::filesystem::path& path,
                                                  ScreenForm& form);

struct ScreenSaveResult {
  bool saved = false;
  std::string fileName;  // the name written
  std::string error;     // why nothing was written
};

// Saves the boxes as the screen file named `typed` in the folder and gives it its handle: the
// handle of the folder's screen file of that name (compared without regard to case; the save
// then goes onto that file's exact name), else one more than the largest handle in the folder
// (1 in a folder without screen files). Every screen file of the folder is read for this; a
// broken one, a refused name, a box the file cannot hold or no free handle writes nothing and
// leaves the boxes as they are. On success the handle and name boxes show what was written.
ScreenSaveResult renumberAndSave(const std::filesystem::path& folder, const std::string& typed,
                                 ScreenForm& form);

}  // namespace farnolia
