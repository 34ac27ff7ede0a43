// The common file dialogs and the print dialog of Qt, for the File menu's commands.
#pragma once

#include "tool/files/file_commands.h"
#include "tool/files/print_setup.h"

class QWidget;

FileDialogs QtFileDialogs(QWidget* parent);
PrintDialogs QtPrintDialogs(QWidget* parent);
