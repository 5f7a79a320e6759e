#include "platform/printer_surface.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace farnolia {

namespace {

QString toQString(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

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

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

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

std::string defaultPrinterName() { return QPrinterInfo::defaultPrinterName().toStdString(); }

PrinterSurface::PrinterSurface() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (!info.isNull()) {
    printer_->setPrinterName(info.printerName());
    settings_.deviceName = info.printerName().toStdString();
  }
  configurePrinter();
  resetScale();
}

PrinterSurface::PrinterSurface(const std::filesystem::path& pdfPath)
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)), pdfPath_(pdfPath) {
  printer_->setOutputFormat(QPrinter::PdfFormat);
  settings_.deviceName = "PDF";
  settings_.trackDefault = false;
  configurePrinter();
  resetScale();
}

PrinterSurface::~PrinterSurface() {
  if (painter_ && painter_->isActive()) painter_->end();
}

int PrinterSurface::pixelWidth() const { return printer_->width(); }
int PrinterSurface::pixelHeight() const { return printer_->height(); }
double PrinterSurface::twipsPerPixel() const { return kTwipsPerInch / std::max(1, printer_->resolution()); }

void PrinterSurface::resetScale() {
  const double dpi = std::max(1, printer_->resolution());
  Scale(0, 0, pixelWidth() / dpi, pixelHeight() / dpi);
}

void PrinterSurface::configurePrinter() {
  printer_->setPageSize(pageSizeOf(settings_.paperSize));
  printer_->setPageOrientation(settings_.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer_->setCopyCount(std::max(1, settings_.copies));
  printer_->setColorMode(settings_.colorMode == 1 ? QPrinter::GrayScale : QPrinter::Color);
  printer_->setDuplex(duplexOf(settings_.duplex));
}

bool PrinterSurface::applySettings(const PrinterSettings& settings) {
  std::string device = settings.deviceName;
  const bool samePrinter = device.empty() || upper(device) == upper(settings_.deviceName);
  if (!samePrinter) {
    device = findInstalled(settings.deviceName);
    if (device.empty()) return false;
    printer_->setOutputFormat(QPrinter::NativeFormat);
    printer_->setPrinterName(QString::fromStdString(device));
  }
  const std::string keptName = samePrinter ? settings_.deviceName : device;
  settings_ = settings;
  settings_.deviceName = keptName;
  configurePrinter();
  return true;
}

bool PrinterSurface::selectPrinter(const std::string& name) {
  PrinterSettings wanted = settings_;
  wanted.deviceName = name;
  return applySettings(wanted);
}

void PrinterSurface::setOrientation(int orientation) {
  settings_.orientation = orientation == 2 ? 2 : 1;
  printer_->setPageOrientation(settings_.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void PrinterSurface::setColorMode(int colorMode) {
  settings_.colorMode = colorMode == 1 ? 1 : 2;
  printer_->setColorMode(settings_.colorMode == 1 ? QPrinter::GrayScale : QPrinter::Color);
}

double PrinterSurface::pageWidthInches() const { return printer_->pageLayout().fullRect(QPageLayout::Inch).width(); }
double PrinterSurface::pageHeightInches() const { return printer_->pageLayout().fullRect(QPageLayout::Inch).height(); }

std::filesystem::path PrinterSurface::outputPathFor(int document) const {
  if (document <= 1) return pdfPath_;
  std::filesystem::path path = pdfPath_;
  path.replace_filename(pdfPath_.stem().string() + "-" + std::to_string(document) + pdfPath_.extension().string());
  return path;
}

bool PrinterSurface::begin() {
  if (painter_) return painter_->isActive();
  if (!pdfPath_.empty()) {
    lastOutput_ = outputPathFor(documentsSent_ + 1);
    printer_->setOutputFileName(toQString(lastOutput_));
  } else if (settings_.deviceName.empty()) {
    failed_ = true;  // no printer installed
  }
  painter_ = std::make_unique<QPainter>();
  if (failed_ || !painter_->begin(printer_.get())) failed_ = true;
  return !failed_;
}

void PrinterSurface::NewPage() {
  record(makeCall("NewPage", {}, 0));
  if (begin() && !printer_->newPage()) failed_ = true;
  CurrentX = 0;
  CurrentY = 0;
}

bool PrinterSurface::EndDoc() {
  record(makeCall("EndDoc", {}, 0));
  if (!painter_) return true;  // nothing was drawn
  bool ok = !failed_;
  if (painter_->isActive()) ok = painter_->end() && ok;
  painter_.reset();
  failed_ = false;
  if (ok) ++documentsSent_;
  CurrentX = 0;
  CurrentY = 0;
  return ok;
}

void PrinterSurface::PaintPicture(const Picture& picture, double x, double y, double width, double height) {
  record(makeCall("PaintPicture", {x, y, width, height}, 0));
  const double px1 = toPixelX(x), py1 = toPixelY(y), px2 = toPixelX(x + width), py2 = toPixelY(y + height);
  if (!std::isfinite(px1) || !std::isfinite(py1) || !std::isfinite(px2) || !std::isfinite(py2)) return;
  const QRectF target = QRectF(QPointF(px1, py1), QPointF(px2, py2)).normalized();
  paint(target.toAlignedRect(), [&](QPainter& p) { p.drawImage(target, picture.image()); });
}

void PrinterSurface::paint(const QRect&, const std::function<void(QPainter&)>& draw) {
  if (!begin()) return;
  painter_->save();
  draw(*painter_);
  painter_->restore();
}

}  // namespace farnolia
