#pragma once

// What every file-reader harness shares: one process set-up (offscreen Qt, a fresh program
// folder of its own, dialogs that answer at once), scratch files for the inputs, and state
// fingerprints for the check that a refused input changed nothing.
//
// A harness defines LLVMFuzzerTestOneInput. Built with -DFARNOLIA_FUZZ=ON it is a libFuzzer
// binary; in the ordinary build it is linked with replay_main.cpp and runs over the files and
// folders named on its command line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace farnolia::fuzz {

// Runs once per process, before the first input: the Qt application on the offscreen
// platform, a fresh program folder (removed at exit) with its work folders, the built-in keys
// and the start-up preferences, and dialogs that take the first button of every question.
void prepareProcess();

// A scratch folder beside the program folder, removed at exit.
const std::filesystem::path& scratchFolder();

// Writes the bytes as the whole file (creating its folders) and returns its path as text.
std::string writeInput(const std::filesystem::path& path, const std::uint8_t* data,
                       std::size_t size);

// The path the next open-file dialog answers with ("" cancels).
void answerOpenDialogWith(const std::string& path);

// The messages shown since the last call, one per line (title: prompt).
std::string takeShownMessages();

// Every entry below the folder (relative path, kind, link target, file bytes) in name order,
// followed by the working folder: equal texts mean an unchanged tree.
std::string folderState(const std::filesystem::path& folder);

// Puts the working folder back when it goes: readers may enter a work folder, and libFuzzer
// reads its corpus folders by the paths it was given.
class KeepWorkingFolder {
 public:
  KeepWorkingFolder();
  ~KeepWorkingFolder();
  KeepWorkingFolder(const KeepWorkingFolder&) = delete;
  KeepWorkingFolder& operator=(const KeepWorkingFolder&) = delete;

 private:
  std::filesystem::path folder_;
};

// The pattern editor's layers and mirror lines, as bytes.
std::string patternState();

// The quilt and every cell of the block grid as they were when taken. Compared with the grid
// cell by cell, without writing the grid out as megabytes of text per input.
class QuiltSnapshot {
 public:
  // Every setting of a block but its pattern.
  using BlockValues = std::array<double, 52>;

  QuiltSnapshot();

  // Names the quilt's settings or the first cell that is no longer as taken; "" when none is.
  std::string firstDifference() const;

 private:
  struct Cell {
    BlockValues values;
    std::string pattern;
  };
  std::string quilt_;
  std::vector<Cell> cells_;
};

// Appends the object's bytes (a plain value type).
template <typename T>
void appendBytes(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Stops the process with a report when the named state is not what it was (after an input
// the reader refused, or after a round trip). libFuzzer keeps the input that did it; the replay
// test fails on it.
void requireUnchanged(std::string_view what, const std::string& before, const std::string& after);

// The same for the quilt and the grid against a snapshot taken before.
void requireUnchanged(std::string_view what, const QuiltSnapshot& before);

}  // namespace farnolia::fuzz
