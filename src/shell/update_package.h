#pragma once

// Pending update packages: a list of file instructions in newUpdates/instructionList.txt under
// the program folder, with the files it names at the same relative paths below newUpdates.
// The first start that finds the list carries it out and empties newUpdates.

#include <string>
#include <vector>

namespace farnolia {

// The lines of the package's list, in file order, up to and including "ENDOFFILE" (when the
// file has it).
extern std::vector<std::string> instructionLines;

// Carries out a pending package, showing its progress in the update status window. When a line
// is refused or fails, the package stops, stays in newUpdates for another try, and the error is
// reported; the program starts either way.
void applyUpdatePackage();

// Reads newUpdates/instructionList.txt into instructionLines; false when there is none.
bool readInstructionList();

// The line at the reading position ("ENDOFFILE" past the end); the position moves on by one.
std::string nextInstructionLine();

// Splits the line at the first delimiter into operation and path, both trimmed of blanks;
// without the delimiter both are the whole line.
void splitInstruction(const std::string& line, const std::string& delimiter,
                      std::string& operation, std::string& path);

// Carries out instructionLines from the reading position up to "ENDOFFILE" or the end.
// Returns false (with the reason in `error`) when a line was refused or failed.
bool runInstructionList(std::string* error = nullptr);

}  // namespace farnolia
