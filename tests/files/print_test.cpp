// The printed setup data: its lines, and a real PDF read back as text with pdftotext.
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "test_governor.h"
#include "tool/files/print_lines.h"
#include "tool/files/print_setup.h"
#include "tool/model/form1_model.h"

namespace {

class PrintTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh temporary folder and a model identified as the test governor.
    ASSERT_TRUE(dir.isValid());
    testgov::IdentifyTestGovernor(f);
    f.messageBox = [this](const QString& text) { messages.push_back(text); };
  }

  // The text of a PDF in the order it was drawn (pdftotext's other modes join a line that ends
  // in "-" to the next one, or drop the blanks around a lone "-").
  static QString PdfText(const QString& pdf) {
    QProcess process;
    // "-raw" keeps the drawing order, and "-" sends the text to standard output.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    // A timeout after 60 seconds or a non-zero exit returns an empty string, so the contains
    // checks below fail instead of the test stopping here.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  QTemporaryDir dir;
  Form1Model f;
  std::vector<QString> messages;
};

TEST_F(PrintTest, HeadingBlankLineThenOneLinePerParameter) {
  // Index 0 is the heading, 1 is blank, and 2 + p is parameter p + 1.
  const QStringList lines = PrintLines(f);
  ASSERT_EQ(lines.size(), 2 + testgov::kParamCount);
  EXPECT_EQ(lines[0], QStringLiteral("TLV-7630-0 firmware rev. 33"));
  EXPECT_EQ(lines[1], QString());
  EXPECT_EQ(lines[2], QStringLiteral("1 Setting 1 = 60"));
  // The absent parameter is printed with "-" for both name and value. Its index is kAbsentParam,
  // so its line reads "7 - = -".
  EXPECT_EQ(lines[2 + testgov::kAbsentParam], QStringLiteral("7 - = -"));
  // Parameters 21 to 23 come from the table's right-hand block.
  EXPECT_EQ(lines[2 + testgov::kRightBlockParam], QStringLiteral("22 Setting 22 = 220"));
}

TEST_F(PrintTest, PdfHoldsTheGovernorAndEveryParameterWithItsValue) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  }
  const QString pdf = dir.filePath(QStringLiteral("setup.pdf"));
  ASSERT_EQ(PrintSetupDataToPdf(f, pdf), QString());
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("TLV-7630-0 firmware rev. 33"))) << text.toStdString();
  // mid(2) skips the heading and the blank line, so every parameter line must appear in the PDF
  // text.
  for (const QString& line : PrintLines(f).mid(2)) {
    EXPECT_TRUE(text.contains(line)) << line.toStdString() << " not in:\n" << text.toStdString();
  }
}

TEST_F(PrintTest, ALongListBreaksOntoAnotherPage) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  }
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
  printer.setOutputFileName(pdf);
  QStringList lines;
  // 400 lines do not fit on one page, and pdftotext marks each page end with a form feed. The
  // first and last lines show that nothing was dropped across the break.
  for (int i = 0; i < 400; ++i) lines.push_back(QStringLiteral("line %1").arg(i));
  ASSERT_EQ(PrintLinesOn(printer, lines), QString());
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(QChar(u'\f'))) << "no page break";
  EXPECT_TRUE(text.contains(QStringLiteral("line 0")));
  EXPECT_TRUE(text.contains(QStringLiteral("line 399")));
}

TEST_F(PrintTest, AJobThatCannotStartIsReported) {
  // The folder does not exist, so the printer cannot open its output file. The error is returned
  // and no file is left behind.
  const QString pdf = dir.filePath(QStringLiteral("missing/setup.pdf"));
  EXPECT_EQ(PrintSetupDataToPdf(f, pdf),
            QStringLiteral("Error: the setup data could not be printed: the printer cannot be "
                           "opened"));
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintTest, WithoutAPrinterTheMenuPrintsToAPdfTheUserNames) {
  // This runs only on a machine without a printer, where the printer dialog must never be called.
  if (PrinterInstalled()) GTEST_SKIP() << "this machine has a printer";
  QString pdf;
  PrintDialogs dialogs{[](QPrinter&) {
                         ADD_FAILURE() << "no printer dialog without a printer";
                         return false;
                       },
                       [&pdf](const QString&, const QString&) { return pdf; }};
  // The file-name callback returns `pdf`, which is empty here and acts as a cancelled choice.
  mnuFilePrint_Click(f, dialogs);  // cancelled: nothing, silently
  EXPECT_TRUE(messages.empty());

  pdf = dir.filePath(QStringLiteral("menu.pdf"));
  mnuFilePrint_Click(f, dialogs);
  EXPECT_TRUE(messages.empty());
  EXPECT_GT(QFile(pdf).size(), 0);

  // A path inside a missing folder cannot be printed to, and that failure produces exactly one
  // message.
  pdf = dir.filePath(QStringLiteral("missing/menu.pdf"));
  mnuFilePrint_Click(f, dialogs);
  EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
