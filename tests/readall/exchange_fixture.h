// The tool's logic with a fake link that answers from a register map: a governor without wires.
// Ticks are driven by hand, so nothing here depends on time.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <initializer_list>
#include <map>

#include "fake_link.h"
#include "tool/model/form1_model.h"
#include "tool/values/value_text.h"

// Holding registers of a governor as the tool addresses them (40001 and up).
struct FakeGovernor {
  std::map<int32_t, int16_t> regs;

  void set(int32_t first, std::initializer_list<int16_t> values);
  int16_t get(int32_t reg) const;
  // 40901.. and 40906..: identification and, for software 20 and up, the hardware block.
  void identify(int16_t model, int16_t software, int16_t monitored, int16_t setup, int16_t hardware);
  // Values, defaults, minimums and maximums of `count` parameters derived from their index.
  void fillParameters(int count);
  // The legacy signature at 40021 with `word0` (>= 301: 7710, else 7630).
  void signLegacy(int16_t word0);
};

class ExchangeTest : public testing::Test {
 protected:
  enum class Reply { Answer, Silent, Fail };

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // Runs `ticks` scheduler ticks; every request started is answered by `reply` at once.
  void serve(int ticks);
  // Ticks until the queue has drained and no request is outstanding (at most `maxTicks`).
  void serveUntilIdle(int maxTicks = 200);
  // Empties the queue (the identification queued at start-up, for one).
  void dropQueuedRequests();
  // The requests started since the last call, as (register, count or value, write).
  std::vector<FakeOstrel::Started> takeStarted();

  QString cell(int p, ParamColumn column) const;
  QString statusCell(int row) const { return f.MSFlexGrid2.TextMatrix(row + 1, 1); }

  static QTemporaryDir* databaseDir;
  Form1Model f;
  FakeOstrel link;
  FakeGovernor governor;
  Reply reply = Reply::Answer;
  int16_t failCode = 263;
  // Writes to these registers fail with the code given (0: no answer at all).
  std::map<int32_t, int16_t> failingWrites;
  QStringList messages;

 private:
  void answer(const FakeOstrel::Started& request);
  size_t answered_ = 0;
  size_t taken_ = 0;
};
