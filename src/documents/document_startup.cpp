/*
 * Prepares the documents' shared state in one call: folders, then scrambler and cipher settings,
 * then the pattern readers.
 */
#include "documents/document_startup.h"

#include "documents/number_scrambler.h"
#include "documents/pattern_file.h"
#include "documents/rotor_cipher.h"
#include "documents/work_folders.h"

namespace farnolia {

void initDocumentFiles() {
  initWorkFolders();
  loadScramblerSettings();
  loadRotorSettings();
  installPatternFileReaders();
}

}  // namespace farnolia
