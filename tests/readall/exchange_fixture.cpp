/*
 * Runs the tool's request logic against FakeOstrel and a register map standing in for a governor.
 * The configuration database is built once per suite in a temporary folder; each test then wires
 * the model to the fake link, installs the request handlers and loads the configuration. serve
 * drives the scheduler tick by tick and answers each request the link records, from the register
 * map or with a failure depending on reply and failingWrites, while takeStarted hands those
 * requests to a test in batches.
 */
#include "exchange_fixture.h"

#include <QCoreApplication>

#include "tool/config_builder/commands.h"
#include "tool/link/link_client.h"
#include "tool/model/config_database/config_db.h"
#include "tool/model/governor_config.h"
#include "tool/model/request_handlers.h"
#include "tool/model/request_tick.h"

QTemporaryDir* ExchangeTest::databaseDir = nullptr;

void FakeGovernor::set(int32_t first, std::initializer_list<int16_t> values) {
  // Values go to consecutive registers: set(40901, {a, b}) writes 40901 and 40902.
  for (int16_t value : values) regs[first++] = value;
}

int16_t FakeGovernor::get(int32_t reg) const {
  const auto found = regs.find(reg);
  return found == regs.end() ? int16_t{0} : found->second;
}

void FakeGovernor::identify(int16_t model, int16_t software, int16_t monitored, int16_t setup,
                            int16_t hardware) {
  set(40901, {model, software, monitored, setup, 30});
  set(40906, {6, hardware});
}

void FakeGovernor::fillParameters(int count) {
  for (int p = 0; p < count; ++p) {
    // For p = 2 this gives 40003 = 102, 40303 = 202, 40403 = 2 and 40503 = 1002.
    regs[40001 + p] = static_cast<int16_t>(100 + p);
    regs[40301 + p] = static_cast<int16_t>(200 + p);
    regs[40401 + p] = static_cast<int16_t>(p);
    regs[40501 + p] = static_cast<int16_t>(1000 + p);
  }
}

void FakeGovernor::signLegacy(int16_t word0) { set(40021, {word0, 5, 1, 1}); }

void ExchangeTest::SetUpTestSuite() {
  databaseDir = new QTemporaryDir;
  const configdb::CommandResult built = configdb::BuildDatabase(
      KELMORA_PARMNAMES_CSV, databaseDir->filePath(kConfigDatabaseFile).toStdString(),
      configdb::kDatabasePassword);
  ASSERT_TRUE(built.ok) << built.error;
}

void ExchangeTest::TearDownTestSuite() {
  delete databaseDir;
  databaseDir = nullptr;
}

void ExchangeTest::SetUp() {
  f.Ostrel1 = &link;
  f.appDir = databaseDir->path();
  // Message boxes are collected into messages instead of being shown, so tests can assert on their
  // text.
  f.messageBox = [this](const QString& text) { messages << text; };
  ConnectLinkEvents(f);
  InstallRequestHandlers(f);
  f.firstLayout = true;
  LoadGovernorConfiguration(f);
}

void ExchangeTest::answer(const FakeOstrel::Started& request) {
  if (reply == Reply::Silent) return;
  if (reply == Reply::Fail) {
    link.fail(failCode);
    return;
  }
  if (request.isWrite) {
    const auto failing = failingWrites.find(request.pointAddress);
    if (failing != failingWrites.end()) {
      // A code of 0 sends neither a failure nor WriteDone, leaving the request outstanding.
      if (failing->second != 0) link.fail(failing->second);
      return;
    }
    governor.regs[request.pointAddress] = request.value;
    emit link.WriteDone();
    return;
  }
  std::vector<int16_t> values;
  // Registers never set read as 0.
  for (int i = 0; i < request.dataLength; ++i) values.push_back(governor.get(request.pointAddress + i));
  link.setValues(values);
  link.answerRead();
}

void ExchangeTest::serve(int ticks) {
  for (int i = 0; i < ticks; ++i) {
    // The while below rechecks the size, so a request started from within an answer is answered in
    // the same tick.
    Timer1_Timer(f);
    while (answered_ < link.started.size()) answer(link.started[answered_++]);
  }
  // Delivers any queued signals before the caller checks the model.
  QCoreApplication::processEvents();
}

void ExchangeTest::serveUntilIdle(int maxTicks) {
  for (int i = 0; i < maxTicks; ++i) {
    serve(1);
    if (f.transmitRing.Empty() && f.RequestState == 0) return;
  }
  ADD_FAILURE() << "the queue did not drain in " << maxTicks << " ticks";
}

void ExchangeTest::dropQueuedRequests() {
  RingEntry entry;
  while (f.transmitRing.TakeNext(entry)) {
  }
}

std::vector<FakeOstrel::Started> ExchangeTest::takeStarted() {
  std::vector<FakeOstrel::Started> fresh(link.started.begin() + static_cast<long>(taken_), link.started.end());
  taken_ = link.started.size();
  return fresh;
}

QString ExchangeTest::cell(int p, ParamColumn column) const {
  const GridCell at = ParamCell(p, column);
  return f.MSFlexGrid1.TextMatrix(at.row, at.col);
}
