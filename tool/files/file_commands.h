// The File menu's Open, Save and Convert commands: a file dialog, the file work, and a plain
// message for anything that went wrong. A cancelled dialog is silent.
#pragma once

#include <QString>
#include <functional>

class Form1Model;

// The window's common file dialogs; each returns the chosen file name, or "" when cancelled.
struct FileDialogs {
  std::function<QString(const QString& title)> openFileName;
  std::function<QString(const QString& title, const QString& presetName)> saveFileName;
};

void mnuFileSave_Click(Form1Model& f, const FileDialogs& dialogs);
void mnuFileOpen_Click(Form1Model& f, const FileDialogs& dialogs);
// Asks for the source, checks it, asks for the target with the offered "_converted.txt" name,
// writes it and reports "Succesfully converted" or what stopped it.
void mnuFileConvert_Click(Form1Model& f, const FileDialogs& dialogs);
