/*
 * Wraps Qt's modal dialogs in the function objects the file and print commands take. Each lambda
 * keeps the parent widget so its dialog opens over it, and each brace list fills its struct's
 * members in declaration order.
 */
#include "tool/files/qt_dialogs.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

FileDialogs QtFileDialogs(QWidget* parent) {
  return {[parent](const QString& title) { return QFileDialog::getOpenFileName(parent, title); },
          [parent](const QString& title, const QString& presetName) {
            return QFileDialog::getSaveFileName(parent, title, presetName);
          }};
}

PrintDialogs QtPrintDialogs(QWidget* parent) {
  return {[parent](QPrinter& printer) {
            QPrintDialog dialog(&printer, parent);
            return dialog.exec() == QDialog::Accepted;
          },
          [parent](const QString& title, const QString& presetName) {
            return QFileDialog::getSaveFileName(parent, title, presetName);
          }};
}
