/*
 * Draws through a QPainter on a QPrinter that either feeds an installed printer or writes a PDF
 * file. Drawing reaches paint(), whose begin() opens the document on first use; EndDoc() and
 * EndRun() close it through finishPainting(). settings_ holds the wanted set-up, and
 * configurePrinter() pushes it to the QPrinter. A non-null painter_ means that a document or run
 * is open. failed_ stays set from the first failure until finishPainting() clears it, so drawing
 * calls drop their work silently and the ending call tells.
 */
#include "platform/printer_surface.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace farnolia {

namespace {

QString toQString(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Numbers not listed here print on Letter, while settings_ keeps the number as given.
QPageSize pageSizeOf(int paperSize) {
  switch (paperSize) {
    case 5: return QPageSize(QPageSize::Legal);
    case 9: return QPageSize(QPageSize::A4);
    default: return QPageSize(QPageSize::Letter);
  }
}

QPrinter::DuplexMode duplexOf(int duplex) {
  switch (duplex) {
    case 2: return QPrinter::DuplexLongSide;
    case 3: return QPrinter::DuplexShortSide;
    default: return QPrinter::DuplexNone;
  }
}

// The paper bins by number, in the order of QPrinter::PaperSource from the upper (or only) bin.
constexpr int kLastListedBin = 11;
// Qt numbers Cassette 11 and FormSource 12, so the plus-one rule of the listed bins would make
// them 12 and 13; they need constants of their own.
constexpr int kCassetteBin = 14;
constexpr int kFormSourceBin = 15;

std::optional<QPrinter::PaperSource> paperSourceOf(int bin) {
  if (bin >= 1 && bin <= kLastListedBin) return static_cast<QPrinter::PaperSource>(bin - 1);
  if (bin == kCassetteBin) return QPrinter::Cassette;
  if (bin == kFormSourceBin) return QPrinter::FormSource;
  return std::nullopt;
}

// Dots per inch of a print quality: the four named qualities, or the number itself.
int dotsPerInchOf(int quality) {
  // A result of 0 means no wish, and applyResolution() then leaves the resolution alone. Quality 0
  // and unlisted negatives such as -7 end there.
  switch (quality) {
    case -1: return 150;   // draft
    case -2: return 300;   // low
    case -3: return 600;   // medium
    case -4: return 1200;  // high
    default: return quality > 0 ? quality : 0;
  }
}

// The offered resolution nearest the wanted one (the wanted one when the printer lists none).
int nearestResolution(const QList<int>& offered, int wanted) {
  int best = wanted;
  int bestDistance = -1;
  for (const int dpi : offered) {
    const int distance = std::abs(dpi - wanted);
    // The strict comparison lets the first of two equally near values win: with 450 wanted from
    // 300 and 600, both 150 away, 300 stays.
    if (dpi > 0 && (bestDistance < 0 || distance < bestDistance)) {
      best = dpi;
      bestDistance = distance;
    }
  }
  return best;
}

// Whether a PDF file came out whole: it ends with its trailer, and the cross-reference table the
// trailer points at stands where it says. A write that failed part way leaves a file that ends
// early, or whose later parts lie elsewhere than the trailer names.
bool pdfIsWhole(const std::filesystem::path& path) {
  constexpr std::streamoff kTailBytes = 1024;
  // Opened at its end, so that tellg() gives the size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  if (size <= 0) return false;
  const std::streamoff tailStart = std::max<std::streamoff>(0, size - kTailBytes);
  std::string tail(static_cast<std::size_t>(size - tailStart), '\0');
  in.seekg(tailStart);
  if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size()))) return false;
  const std::size_t eof = tail.rfind("%%EOF");
  const std::size_t startxref = tail.rfind("startxref");
  // Only spaces and line ends may follow the last %%EOF, whose five characters the + 5 skips.
  if (eof == std::string::npos || startxref == std::string::npos || startxref > eof ||
      tail.find_first_not_of(" \r\n", eof + 5) != std::string::npos) {
    return false;
  }
  const std::streamoff xref = std::strtoll(tail.c_str() + startxref + 9, nullptr, 10);
  // startxref is an index into the tail, and adding tailStart makes it a file offset. In a
  // 5000-byte file the tail starts at 3976, so the word at index 1003 stands at 4979 and the table
  // must start before that. A missing number reads as 0 and is refused too.
  if (xref <= 0 || xref >= tailStart + static_cast<std::streamoff>(startxref)) return false;
  std::string keyword(4, '\0');
  in.seekg(xref);
  return in.read(keyword.data(), 4) && keyword == "xref";
}

std::string upper(std::string text) {
  // std::toupper() is undefined for most negative values, hence the unsigned char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Gives the name in the system's own spelling, or an empty string when no printer matches.
std::string findInstalled(const std::string& name) {
  for (const std::string& installed : installedPrinters())
    if (upper(installed) == upper(name)) return installed;
  return {};
}

}  // namespace

std::vector<std::string> installedPrinters() {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
  return names;
}

// The reverse of paperSourceOf(): Tractor, 7 in Qt, gives bin 8. The two sources with numbers of
// their own are tested first, because plus one would put them past the listed range, where the
// answer is 0.
int paperBinOf(const QPrinter& printer) {
  const QPrinter::PaperSource source = printer.paperSource();
  if (source == QPrinter::Cassette) return kCassetteBin;
  if (source == QPrinter::FormSource) return kFormSourceBin;
  const int bin = static_cast<int>(source) + 1;
  return bin <= kLastListedBin ? bin : 0;
}

std::string defaultPrinterName() { return QPrinterInfo::defaultPrinterName().toStdString(); }

PrinterSurface::PrinterSurface() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  // Without a default printer deviceName stays empty, which makes begin() fail.
  if (!info.isNull()) {
    printer_->setPrinterName(info.printerName());
    settings_.deviceName = info.printerName().toStdString();
  }
  configurePrinter();
  resetScale();
}

PrinterSurface::PrinterSurface(const std::filesystem::path& pdfPath)
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)), pdfPath_(pdfPath) {
  // Has to come before configurePrinter(), because applyResolution() takes the wanted resolution
  // unchanged only for PDF output.
  printer_->setOutputFormat(QPrinter::PdfFormat);
  settings_.deviceName = "PDF";
  settings_.trackDefault = false;
  configurePrinter();
  resetScale();
}

PrinterSurface::~PrinterSurface() {
  // This does not put a PDF file in its place; when printing to a file only EndRun() leads to
  // placePdfFile().
  if (painter_ && painter_->isActive()) painter_->end();
}

int PrinterSurface::pixelWidth() const { return printer_->width(); }
int PrinterSurface::pixelHeight() const { return printer_->height(); }
double PrinterSurface::twipsPerPixel() const { return kTwipsPerInch / std::max(1, printer_->resolution()); }

void PrinterSurface::resetScale() {
  // The lower limit of 1 keeps the division valid. At 600 dots per inch, 4800 pixels make a scale
  // 8 inches wide.
  const double dpi = std::max(1, printer_->resolution());
  Scale(0, 0, pixelWidth() / dpi, pixelHeight() / dpi);
}

void PrinterSurface::configurePrinter() {
  printer_->setPageSize(pageSizeOf(settings_.paperSize));
  printer_->setPageOrientation(settings_.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer_->setCopyCount(std::max(1, settings_.copies));
  printer_->setColorMode(settings_.colorMode == 1 ? QPrinter::GrayScale : QPrinter::Color);
  printer_->setDuplex(duplexOf(settings_.duplex));
  applyPaperSource();
  applyResolution();
}

void PrinterSurface::applyPaperSource() {
  const std::optional<QPrinter::PaperSource> source = paperSourceOf(settings_.paperBin);
  if (!source) return;  // the printer's own choice
#ifdef Q_OS_WIN
  // Qt offers this list on Windows only; there a bin the printer lacks is passed over and its
  // current source stays.
  if (!printer_->supportedPaperSources().contains(*source)) return;
#endif
  printer_->setPaperSource(*source);
}

void PrinterSurface::applyResolution() {
  const int wanted = dotsPerInchOf(settings_.printQuality);
  // The resolution is the page's scale: it cannot change while a document is being drawn.
  if (wanted <= 0 || (painter_ && painter_->isActive())) return;
  // A PDF file takes any resolution (although it names only 72 dots per inch as its own).
  const bool anyResolution = printer_->outputFormat() == QPrinter::PdfFormat;
  // Medium quality wants 600: a printer offering 300 and 1200 gets 300, which is 300 away against
  // 600.
  const int dpi = anyResolution ? wanted : nearestResolution(printer_->supportedResolutions(), wanted);
  if (dpi != printer_->resolution()) printer_->setResolution(dpi);
}

bool PrinterSurface::applySettings(const PrinterSettings& settings) {
  std::string device = settings.deviceName;
  const bool samePrinter = device.empty() || upper(device) == upper(settings_.deviceName);
  if (!samePrinter) {
    // Looked up before anything is changed, so an unknown name leaves both settings_ and the
    // QPrinter as they were.
    device = findInstalled(settings.deviceName);
    if (device.empty()) return false;
    printer_->setOutputFormat(QPrinter::NativeFormat);
    printer_->setPrinterName(QString::fromStdString(device));
  }
  // Taken before settings_ is overwritten. It keeps the current name when the caller gave none,
  // and the known spelling when the caller's differs only in case.
  const std::string keptName = samePrinter ? settings_.deviceName : device;
  settings_ = settings;
  settings_.deviceName = keptName;
  configurePrinter();
  return true;
}

// An empty name counts as the current printer, so it changes nothing about the choice and returns
// true.
bool PrinterSurface::selectPrinter(const std::string& name) {
  PrinterSettings wanted = settings_;
  wanted.deviceName = name;
  return applySettings(wanted);
}

void PrinterSurface::setOrientation(int orientation) {
  const int wanted = orientation == 2 ? 2 : 1;
  if (wanted == settings_.orientation) return;
  settings_.orientation = wanted;
  printer_->setPageOrientation(wanted == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void PrinterSurface::setColorMode(int colorMode) {
  const int wanted = colorMode == 1 ? 1 : 2;
  if (wanted == settings_.colorMode) return;
  settings_.colorMode = wanted;
  printer_->setColorMode(wanted == 1 ? QPrinter::GrayScale : QPrinter::Color);
}

// Measures the full sheet with its margins, unlike pixelWidth(), which covers the printable area.
double PrinterSurface::pageWidthInches() const { return printer_->pageLayout().fullRect(QPageLayout::Inch).width(); }
double PrinterSurface::pageHeightInches() const { return printer_->pageLayout().fullRect(QPageLayout::Inch).height(); }

bool PrinterSurface::begin() {
  if (painter_) {
    // The page break waits for the next drawing instead of being made in EndDoc(), so the last
    // document of a run leaves no blank page behind it.
    if (pageEnded_ && painter_->isActive() && !printer_->newPage()) failed_ = true;
    pageEnded_ = false;
    return painter_->isActive() && !failed_;
  }
  lastError_.clear();
  if (printsToFile()) {
    if (!beginPdfFile()) failed_ = true;
  } else if (settings_.deviceName.empty()) {
    failed_ = true;  // no printer installed
  }
  // Made even after a failure: a non-null painter_ keeps later drawings from opening the document
  // again, and lets EndDoc() or EndRun() get as far as finishPainting().
  painter_ = std::make_unique<QPainter>();
  if (failed_ || !painter_->begin(printer_.get())) failed_ = true;
  return !failed_;
}

void PrinterSurface::NewPage() {
  record(makeCall("NewPage", {}, 0));
  // The break is made only in a document that begin() reports usable; the drawing position goes
  // back to 0, 0 either way.
  if (begin() && !printer_->newPage()) failed_ = true;
  CurrentX = 0;
  CurrentY = 0;
}

// The run's pages go to a temp file beside the PDF file, which takes its place when whole.
bool PrinterSurface::beginPdfFile() {
  lastOutput_ = pdfPath_;
  if (!pdfFile_.open(pdfPath_, ".pdf", &lastError_)) return false;
  // begin() calls this before it starts the painter, because the output file must be named before
  // painting starts.
  printer_->setOutputFileName(toQString(pdfFile_.stagedPath()));
  return true;
}

// Qt writes the file itself and does not tell when a write fails: the file is checked instead.
bool PrinterSurface::placePdfFile(bool drawn) {
  if (!pdfFile_.isOpen()) return false;  // it could not be made: lastError_ says why
  if (!drawn) {
    pdfFile_.discard();
    lastError_ = "Cannot write " + pdfPath_.string() + ": the printer could not draw the pages";
    return false;
  }
  // The trailer is written when the painter ends, so finishPainting() ends it before this check.
  // The staged file is judged before commit(), while an earlier PDF file still stands in its
  // place.
  if (!pdfIsWhole(pdfFile_.stagedPath())) pdfFile_.failCutShort();
  return pdfFile_.commit(&lastError_);
}

// Needs a non-null painter_, which both callers check. Clearing the flags here lets the next
// drawing start afresh after a failure.
bool PrinterSurface::finishPainting() {
  bool ok = !failed_;
  // end() stands first in the condition so that it runs after an earlier failure too.
  if (painter_->isActive()) ok = painter_->end() && ok;
  painter_.reset();
  if (printsToFile()) ok = placePdfFile(ok);
  failed_ = false;
  pageEnded_ = false;
  if (ok) ++documentsSent_;
  return ok;
}

bool PrinterSurface::EndDoc() {
  record(makeCall("EndDoc", {}, 0));
  CurrentX = 0;
  CurrentY = 0;
  if (!painter_ || pageEnded_) return true;  // nothing was drawn since the last document
  ++pagesEnded_;
  // Three drawn documents count as 3 pages ended either way. When all goes well a printer also
  // counts 3 documents sent, but a PDF run counts 1, and only after EndRun().
  if (!printsToFile()) return finishPainting();
  pageEnded_ = true;
  return !failed_;
}

bool PrinterSurface::EndRun() {
  record(makeCall("EndRun", {}, 0));
  CurrentX = 0;
  CurrentY = 0;
  if (!painter_) return true;
  // Closes the PDF file, or a print job still open because EndDoc() was not called.
  return finishPainting();
}

void PrinterSurface::PaintPicture(const Picture& picture, double x, double y, double width, double height) {
  record(makeCall("PaintPicture", {x, y, width, height}, 0));
  const double px1 = toPixelX(x), py1 = toPixelY(y), px2 = toPixelX(x + width), py2 = toPixelY(y + height);
  // A coordinate that is infinite or not a number gives no usable rectangle, so nothing is
  // painted, although the call has been recorded.
  if (!std::isfinite(px1) || !std::isfinite(py1) || !std::isfinite(px2) || !std::isfinite(py2)) return;
  // A negative width or a reversed scale can swap the corners: edges at 300 and 100 become a left
  // edge of 100 and a width of 200.
  const QRectF target = QRectF(QPointF(px1, py1), QPointF(px2, py2)).normalized();
  paint(target.toAlignedRect(), [&](QPainter& p) { p.drawImage(target, picture.image()); });
}

// The bounds are not needed here, as the whole page belongs to the painter. Saving and restoring
// its state keeps a pen, clip or transform set by one drawing from reaching the next.
void PrinterSurface::paint(const QRect&, const std::function<void(QPainter&)>& draw) {
  if (!begin()) return;
  painter_->save();
  draw(*painter_);
  painter_->restore();
}

}  // namespace farnolia
