#pragma once

// Reading a stitch file of another quilting system into the import/export window: the format's
// open dialog (or the pattern chooser for TPF), the reader of its bytes, and, only when the
// read gave rows, the rows, notes, caption and preview of the window. A cancelled dialog, a
// refused file or a file without rows leaves the window as it was.

#include <string>

namespace farnolia {

// The path of the stitch file chosen last for an import ("CANCEL" after a cancelled dialog).
extern std::string stitchFilePath;

// What an import came to: no file chosen, a file chosen but nothing taken from it (refused,
// unreadable, without stitches), or the file's stitches on the window.
enum class ImportOutcome { nothingChosen, notImported, imported };

// Imports a file of the named format, one of the import format list's names exactly.
ImportOutcome importStitchFile(const std::string& formatName);

// The import dialog's filter of a format: its mask accepts the extension in any case.
std::string importFilterOf(const std::string& formatName);

}  // namespace farnolia
