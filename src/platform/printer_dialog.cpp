/*
 * Runs the Qt print dialog on a temporary QPrinter loaded from the caller's settings and turns
 * what the user chose back into PrinterSettings numbers. showPrinterDialog() sends the request to
 * the backend last given to setPrinterDialogBackend(), or to the Qt dialog when that pointer is
 * null. The pointer is shared by the whole program, so an installed backend has to live until it
 * is replaced or no longer called.
 */
#include "platform/printer_dialog.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include <exception>

namespace farnolia {

namespace {

int paperSizeOf(const QPageSize& size) {
  switch (size.id()) {
    case QPageSize::Legal: return 5;
    case QPageSize::A4: return 9;
    default: return 1;
  }
}

class QtPrinterDialog : public PrinterDialogBackend {
 public:
  PrinterDialogResult show(QWidget* owner, const PrinterSettings& current) override {
    PrinterDialogResult result;
    try {
      QPrinter printer(QPrinter::HighResolution);
      // "PDF" is the name a PrinterSurface gives itself when it writes to a file, not an installed
      // printer, so it is not passed to Qt.
      if (!current.deviceName.empty() && current.deviceName != "PDF") {
        printer.setPrinterName(QString::fromStdString(current.deviceName));
      }
      printer.setPageOrientation(current.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
      printer.setPageSize(current.paperSize == 5 ? QPageSize(QPageSize::Legal) : QPageSize(QPageSize::Letter));
      printer.setCopyCount(std::max(1, current.copies));
      QPrintDialog dialog(&printer, owner);
      dialog.setWindowTitle("Print Setup");
      if (dialog.exec() != QDialog::Accepted) return result;
      result.kind = PrinterDialogResult::Kind::Confirmed;
      PrinterSettings& s = result.settings;
      // Starting from a copy keeps what is not read back from the printer: driverName, port and
      // trackDefault.
      s = current;
      s.deviceName = printer.outputFormat() == QPrinter::PdfFormat ? current.deviceName : printer.printerName().toStdString();
      s.copies = printer.copyCount();
      s.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
      s.colorMode = printer.colorMode() == QPrinter::GrayScale ? 1 : 2;
      s.duplex = printer.duplex() == QPrinter::DuplexLongSide ? 2 : printer.duplex() == QPrinter::DuplexShortSide ? 3 : 1;
      s.paperSize = paperSizeOf(printer.pageLayout().pageSize());
      s.paperBin = paperBinOf(printer);
      // A resolution is stored as plain dots per inch, a positive number, in place of a named
      // quality such as -3.
      s.printQuality = printer.resolution();
      if (printer.outputFormat() == QPrinter::PdfFormat) result.pdfFile = printer.outputFileName().toStdString();
    } catch (const std::exception& e) {
      result.kind = PrinterDialogResult::Kind::Failed;
      result.error = e.what();
    }
    return result;
  }
};

PrinterDialogBackend*& installedBackend() {
  static PrinterDialogBackend* backend = nullptr;
  return backend;
}

}  // namespace

PrinterDialogResult showPrinterDialog(QWidget* owner, const PrinterSettings& current) {
  static QtPrinterDialog qtDialog;
  PrinterDialogBackend* backend = installedBackend();
  return (backend ? *backend : static_cast<PrinterDialogBackend&>(qtDialog)).show(owner, current);
}

void setPrinterDialogBackend(PrinterDialogBackend* backend) { installedBackend() = backend; }

}  // namespace farnolia
