// Printing the setup data through Qt's print support: on a printer the user picks in the
// system's print dialog, or into a PDF file when no printer is installed.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Form1Model;
class QPrinter;

// Draws the lines top to bottom with the printer's default font, margins and page size,
// starting a new page where one fills, and ends the document. Empty on success, else the
// message to show.
QString PrintLinesOn(QPrinter& printer, const QStringList& lines);

// The setup data of the identified governor as a PDF file at `pdfPath`.
QString PrintSetupDataToPdf(Form1Model& f, const QString& pdfPath);

struct PrintDialogs {
  // The system's print dialog on `printer`; false when cancelled.
  std::function<bool(QPrinter& printer)> choosePrinter;
  // The name of the PDF file to print into; "" when cancelled.
  std::function<QString(const QString& title, const QString& presetName)> choosePdfFile;
};

// mnuFilePrint: with a printer installed, the print dialog and the job on the chosen printer;
// without one, the setup data printed into a PDF file the user names. A failed job shows a
// message; cancel is silent.
void mnuFilePrint_Click(Form1Model& f, const PrintDialogs& dialogs);

// Whether the system has any printer.
bool PrinterInstalled();
