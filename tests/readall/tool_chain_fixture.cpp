#include "tool_chain_fixture.h"

#include <sstream>

#include "tool/model/read_all.h"
#include "tool/model/write_all.h"

void ToolChainTest::startTool(const std::string& model) {
  startGovernor(model);
  startApp();
  // The identification at start-up runs the whole chain once.
  ASSERT_TRUE(waitFor([this] { return f().exchange.readAll.phase == ReadAllPhase::Finished; }, kReadAllTimeoutMs))
      << "status: " << f().statusBarText.toStdString();
}

void ToolChainTest::startGovernor(const std::string& model) {
  std::string error;
  ASSERT_TRUE(env.startSim(error, {"--model", model})) << error;
  ASSERT_TRUE(env.startServer());
  previousDir_ = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(env.root()));
}

void ToolChainTest::startApp() {
  app = std::make_unique<KelmoraApp>();
  app->model().messageBox = [this](const QString& text) { messages << text; };
  app->start();
}

bool ToolChainTest::waitForReadEnd() {
  return waitFor([this] {
    const ReadAllPhase phase = f().exchange.readAll.phase;
    return phase == ReadAllPhase::Finished || phase == ReadAllPhase::Failed;
  }, kReadAllTimeoutMs);
}

void ToolChainTest::TearDown() {
  app.reset();
  if (!previousDir_.isEmpty()) QDir::setCurrent(previousDir_);
}

bool ToolChainTest::readAll() {
  cmdReadAll_Click(f());
  return waitForReadEnd();
}

bool ToolChainTest::writeAll() {
  cmdWriteAll_Click(f());
  return waitFor([this] { return !f().writeVerifyPending && !f().writeAllActive && f().cmdReadAll.enabled; },
                 kWriteAllTimeoutMs);
}

std::vector<int16_t> ToolChainTest::simRegisters(int first, int count) {
  const std::string answer = env.simCommand("get " + std::to_string(first) + " " + std::to_string(count));
  std::istringstream words(answer);
  std::string ok;
  words >> ok;
  EXPECT_EQ(ok, "ok") << answer;
  std::vector<int16_t> values;
  long value = 0;
  while (words >> value) values.push_back(static_cast<int16_t>(value));
  EXPECT_EQ(values.size(), static_cast<size_t>(count)) << answer;
  return values;
}

void ToolChainTest::simCommand(const std::string& line) {
  const std::string answer = env.simCommand(line);
  ASSERT_EQ(answer.rfind("ok", 0), 0u) << line << ": " << answer;
}

QString ToolChainTest::cell(int p, ParamColumn column) const {
  const GridCell at = ParamCell(p, column);
  return app->model().MSFlexGrid1.TextMatrix(at.row, at.col);
}
