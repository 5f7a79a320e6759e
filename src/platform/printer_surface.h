#pragma once

// The printer behind the same drawing calls as a Picture. The user scale starts in inches on the
// printable area of the page. A document is begun by the first drawing and ended by EndDoc: on
// a printer each document is a print job of its own; printed to a PDF file, the documents of one
// print run are the pages of one file, which EndRun closes. The file is written beside its place
// and put there only when it came out whole, so a failed run leaves the file that was there.

#include "common/safe_write.h"
#include "platform/picture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPrinter;

namespace farnolia {

struct PrinterSettings {
  std::string deviceName;
  std::string driverName;
  std::string port;
  int copies = 1;
  int orientation = 1;    // 1 portrait, 2 landscape
  int colorMode = 2;      // 1 monochrome, 2 colour
  int duplex = 1;         // 1 simplex, 2 vertical (long edge), 3 horizontal (short edge)
  int paperBin = 0;       // 0 the printer's own choice; 1 upper (or only), 2 lower, 3 middle,
                          // 4 manual, 5 envelope, 6 envelope manual, 7 auto, 8 tractor,
                          // 9 small format, 10 large format, 11 large capacity, 14 cassette,
                          // 15 form source
  int paperSize = 1;      // 1 letter, 5 legal, 9 A4; others kept as given
  int printQuality = 0;   // 0 the printer's own; -1 draft, -2 low, -3 medium, -4 high; or dots per inch
  bool trackDefault = true;
};

// Names of the installed printers, and the system's default one ("" when none).
std::vector<std::string> installedPrinters();
std::string defaultPrinterName();
// The paper bin number of the printer's paper source (0 for one without a number).
int paperBinOf(const QPrinter& printer);

class PrinterSurface : public DrawSurface {
 public:
  // The system's default printer (a PDF file when there is none and no file is set).
  PrinterSurface();
  // Every print run goes to the PDF file at `path`, one page per document.
  explicit PrinterSurface(const std::filesystem::path& pdfPath);
  ~PrinterSurface() override;

  int pixelWidth() const override;
  int pixelHeight() const override;
  double twipsPerPixel() const override;
  void resetScale() override;  // inches
  bool pixelExact() const override { return false; }

  const PrinterSettings& settings() const { return settings_; }
  // Takes effect from the next document. False (nothing changed) for an unknown printer name.
  bool applySettings(const PrinterSettings& settings);
  // Makes the installed printer of that name (case-insensitive) the one used. False when none.
  bool selectPrinter(const std::string& name);
  int Orientation() const { return settings_.orientation; }
  // Both leave the printer alone when the setting is already so; a change applies from the next
  // page.
  void setOrientation(int orientation);
  void setColorMode(int colorMode);
  bool printsToFile() const { return !pdfPath_.empty(); }

  // Page size in inches as the orientation turns it, and the printable area.
  double pageWidthInches() const;
  double pageHeightInches() const;

  // A Picture drawn into a rectangle given in user units.
  void PaintPicture(const Picture& picture, double x, double y, double width, double height);
  void NewPage();
  // Ends the document; false when the device failed. The next drawing begins a new document: a
  // new print job, or the next page of the run's PDF file.
  bool EndDoc();
  // Ends the print run: the PDF file with its pages is written (nothing more for a printer).
  // False when the device failed.
  bool EndRun();
  // Print jobs sent, or PDF files written.
  int documentsSent() const { return documentsSent_; }
  // Documents ended, that is printed pages.
  int pagesEnded() const { return pagesEnded_; }
  std::filesystem::path lastOutputFile() const { return lastOutput_; }
  // Why the last run to a file failed: the file and the reason ("" when it did not fail so).
  const std::string& lastError() const { return lastError_; }

 protected:
  void paint(const QRect& bounds, const std::function<void(QPainter&)>& draw) override;

 private:
  bool begin();
  void configurePrinter();
  void applyPaperSource();
  void applyResolution();
  bool finishPainting();
  bool beginPdfFile();
  bool placePdfFile(bool drawn);

  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  PrinterSettings settings_;
  std::filesystem::path pdfPath_;
  std::filesystem::path lastOutput_;
  StagedWriter pdfFile_;
  std::string lastError_;
  int documentsSent_ = 0;
  int pagesEnded_ = 0;
  bool failed_ = false;
  bool pageEnded_ = false;  // a PDF page was ended: the next drawing starts a new page
};

}  // namespace farnolia
