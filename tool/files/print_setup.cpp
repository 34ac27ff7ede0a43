/*
 * Prints the setup data lines on a printer chosen in the system's dialog or into a PDF file. Both
 * paths build the lines with PrintLines and draw them through PrintLinesOn, which returns an empty
 * string or a message. mnuFilePrint_Click picks the path by whether any printer exists and passes
 * a non-empty message to MsgBox. Cancelling either dialog ends the command with nothing printed
 * and no message.
 */
#include "tool/files/print_setup.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "tool/files/print_lines.h"
#include "tool/model/form1_model.h"

namespace {

constexpr const char* kPdfTitle = "Print Setup Data to PDF";

QString PrintFailed(const QString& reason) {
  return QStringLiteral("Error: the setup data could not be printed: %1").arg(reason);
}

// The document's name in the print queue.
QString JobName(const Form1Model& f) {
  return QStringLiteral("TLV-") + f.txtrd_model_num + QStringLiteral(" setup data");
}

}  // namespace

QString PrintLinesOn(QPrinter& printer, const QStringList& lines) {
  QPainter painter;
  if (!painter.begin(&printer)) return PrintFailed(QStringLiteral("the printer cannot be opened"));
  // Plain glyphs without ligatures, so that the text of a printed PDF reads back and searches as
  // it was written ("firmware", not a joined "fi").
  QFont font = painter.font();
  font.setStyleStrategy(QFont::PreferNoShaping);
  painter.setFont(font);
  const int lineHeight = painter.fontMetrics().lineSpacing();
  const int pageHeight = painter.viewport().height();
  int top = 0;
  for (const QString& line : lines) {
    // The top > 0 test keeps a blank page from being started before the first line on a page, even
    // when one line is taller than the page.
    if (top > 0 && top + lineHeight > pageHeight) {
      if (!printer.newPage()) {
        painter.end();
        return PrintFailed(QStringLiteral("a new page could not be started"));
      }
      top = 0;
    }
    // drawText places text on a baseline, so adding the ascent puts the line's top at `top`.
    painter.drawText(0, top + painter.fontMetrics().ascent(), line);
    top += lineHeight;
  }
  // A successful end of painting is not enough: an error state on the printer also fails the job.
  if (!painter.end() || printer.printerState() == QPrinter::Error) {
    return PrintFailed(QStringLiteral("the print job failed"));
  }
  return {};
}

QString PrintSetupDataToPdf(Form1Model& f, const QString& pdfPath) {
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdfPath);
  printer.setDocName(JobName(f));
  return PrintLinesOn(printer, PrintLines(f));
}

bool PrinterInstalled() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

void mnuFilePrint_Click(Form1Model& f, const PrintDialogs& dialogs) {
  QString error;
  if (PrinterInstalled()) {
    QPrinter printer;
    printer.setDocName(JobName(f));
    if (!dialogs.choosePrinter(printer)) return;
    error = PrintLinesOn(printer, PrintLines(f));
  } else {
    // The preset name for model "7620" is "TLV-7620 setup data.pdf".
    const QString pdf = dialogs.choosePdfFile(QString::fromLatin1(kPdfTitle),
                                              JobName(f) + QStringLiteral(".pdf"));
    if (pdf.isEmpty()) return;
    error = PrintSetupDataToPdf(f, pdf);
  }
  if (!error.isEmpty()) f.MsgBox(error);
}
