// A main-window model with the recorder view open and its speed log in a private folder.
#pragma once

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tool/model/chart_recorder.h"
#include "tool/model/form1_model.h"

namespace charttest {

inline ChartRegisters Block(int16_t value) {
  ChartRegisters registers;
  registers.fill(value);
  return registers;
}

// The lines of a log file (CR LF separated); empty when the file cannot be read.
QStringList LogLines(const QString& path);

class RecorderFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  QString logPath(const QString& name) const { return QDir(dir.path()).filePath(name); }

  QTemporaryDir dir;
  Form1Model f;
  QStringList messages;
};

}  // namespace charttest
