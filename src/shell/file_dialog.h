#pragma once

// The open and save dialogs for every kind of file the program asks the user for. Each kind has
// its filter and title; the folders last used for patterns, quilts, imports and exports are
// remembered for the run. Every dialog answers the chosen full path, or "CANCEL"
// (dialogCancelAnswer) when the user cancelled or the dialog could not be shown.

#include <string>

namespace farnolia {

class FileDialog {
 public:
  // Text properties kept for the callers; the dialogs themselves read only the two filters.
  std::string lvRead;
  std::string lvWrite;
  std::string fzQltRead;
  std::string fzQltWrite;
  std::string fzPatRead;
  std::string impFilter;  // set by each importer before getOpenImportName
  std::string expFilter;  // set by each exporter before getSaveExportName
  std::string patternType;
  std::string importType;

  // Remembered folders, each with its trailing separator.
  std::string patternFolder;
  std::string importFolder;
  std::string exportFolder;
  std::string quiltFolder;
  // Filter of the pattern chooser, set by setPatternFilter; empty until then.
  std::string patternChooserFilter;

  // What the last dialog was asked to show.
  std::string initialFolder;
  std::string filter;
  std::string title;
  std::string defaultName;
  std::string mode;  // "Open" or "Save"

  // Patterns, imports and exports start in the Patterns work folder, quilts in the Quilts one.
  void fileDialogInit();

  std::string getSavePatternName(const std::string& name);
  std::string getOpenKtPatternName();
  std::string getOpenPatternName();
  // The dialog proposes `name` (a file name in the remembered quilt folder) when it is given.
  std::string getSaveQuiltName(const std::string& name = "");
  std::string getOpenQuiltName();
  std::string getOpenTmfName();
  std::string getSaveTmfName();
  std::string getOpenImportName();
  std::string getSaveExportName();
  // The pattern chooser. Answers the chosen pattern file (a chosen thumbnail "x.tpf.bmp" gives
  // "x.tpf"), or an empty text when cancelled; the caller keeps it as the selected pattern path.
  std::string readPatternThumb();
  // Dialogs for a user-defined text format, its extension looked up by format name in the
  // registry supt/auxfiles/userPatternTypes.xml (created empty when missing), then in the list
  // of the program's own formats, supt/auxfiles/iePatternTypes.xml (kept scrambled; created
  // as an empty list when missing; a list that does not unscramble counts as empty).
  std::string getOpenGeneralName(const std::string& formatName);
  std::string getSaveGeneralName(const std::string& formatName);
  // "THUMBS", "NAMES" or "BOTH" sets the pattern chooser's filter; other texts change nothing.
  void setPatternFilter(const std::string& option);

 private:
  std::string showFileDialog();
  std::string ask(const std::string& folder, const std::string& dialogFilter,
                  const std::string& dialogTitle, const std::string& dialogMode,
                  const std::string& proposedName, std::string* rememberedFolder);
  std::string askGeneral(const std::string& formatName, const std::string& dialogMode);
  std::string readUserFormatList();
  std::string readBuiltInFormatList();
  static std::string findFormatByName(const std::string& list, const std::string& name);
};

// The program's one file dialog object.
extern FileDialog fileDialog;

// The text of an empty user format registry: the declaration line and a ROOT holding QTY 0.
std::string emptyFormatRegistry();

}  // namespace farnolia
