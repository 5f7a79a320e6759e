#pragma once

// The printer behind the same drawing calls as a Picture. The user scale starts in inches on the
// printable area of the page. A document is begun by the first drawing and sent by EndDoc.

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
  int paperBin = 0;
  int paperSize = 1;      // 1 letter, 5 legal, 9 A4; others kept as given
  int printQuality = 0;
  bool trackDefault = true;
};

// Names of the installed printers, and the system's default one ("" when none).
std::vector<std::string> installedPrinters();
std::string defaultPrinterName();

class PrinterSurface : public DrawSurface {
 public:
  // The system's default printer (a PDF file when there is none and no file is set).
  PrinterSurface();
  // Every document goes to a PDF file: the first to `path`, later ones to "<stem>-<n><ext>".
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
  void setOrientation(int orientation);
  void setColorMode(int colorMode);

  // Page size in inches as the orientation turns it, and the printable area.
  double pageWidthInches() const;
  double pageHeightInches() const;

  // A Picture drawn into a rectangle given in user units.
  void PaintPicture(const Picture& picture, double x, double y, double width, double height);
  void NewPage();
  // Sends the document; false when the device failed. The next drawing begins a new document.
  bool EndDoc();
  int documentsSent() const { return documentsSent_; }
  std::filesystem::path lastOutputFile() const { return lastOutput_; }

 protected:
  void paint(const QRect& bounds, const std::function<void(QPainter&)>& draw) override;

 private:
  bool begin();
  void configurePrinter();
  std::filesystem::path outputPathFor(int document) const;

  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  PrinterSettings settings_;
  std::filesystem::path pdfPath_;
  std::filesystem::path lastOutput_;
  int documentsSent_ = 0;
  bool failed_ = false;
};

}  // namespace farnolia
