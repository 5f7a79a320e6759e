#pragma once

// The printer set-up dialog: shown over a window with the printer's current settings, it tells
// whether the user confirmed and hands back the chosen settings. The real one is the Qt print
// dialog; tests install a scripted one.

#include <string>

#include "platform/printer_surface.h"

class QWidget;

namespace farnolia {

struct PrinterDialogResult {
  enum class Kind { Confirmed, Cancelled, Failed };
  Kind kind = Kind::Cancelled;
  PrinterSettings settings;  // the chosen printer's settings (Confirmed)
  std::string pdfFile;       // set when the user chose to print to a PDF file
  std::string error;         // what went wrong (Failed)
};

class PrinterDialogBackend {
 public:
  virtual ~PrinterDialogBackend() = default;
  virtual PrinterDialogResult show(QWidget* owner, const PrinterSettings& current) = 0;
};

PrinterDialogResult showPrinterDialog(QWidget* owner, const PrinterSettings& current);
// nullptr restores the Qt dialog. The backend is not owned.
void setPrinterDialogBackend(PrinterDialogBackend* backend);

}  // namespace farnolia
