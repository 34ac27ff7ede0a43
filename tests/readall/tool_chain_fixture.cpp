/*
 * Drives the whole chain for one test. startGovernor brings up the simulator, and startTool also
 * starts the tool and waits for its start-up chain to finish. The other helpers press Read All or
 * Write All and poll the model until the exchange ends or the timeout passes. simRegisters and
 * simCommand talk to the simulator directly and fail the test unless its answer starts with ok.
 */
#include "tool_chain_fixture.h"

#include "tool/model/read_all.h"
#include "tool/model/write_all.h"

void ToolChainTest::startTool(const std::string& simModel) {
  startGovernor(simModel);
  startApp();
  // The identification at start-up runs the whole chain once.
  ASSERT_TRUE(waitFor([this] { return f().exchange.readAll.phase == ReadAllPhase::Finished; }, kReadAllTimeoutMs))
      << "status: " << f().statusBarText.toStdString();
}

void ToolChainTest::startGovernor(const std::string& simModel) {
  std::string error;
  ASSERT_TRUE(ToolChain::startGovernor(error, {"--model", simModel})) << error;
}

// Failed counts as an end, so a Read All with no governor still returns true; callers check the
// phase themselves.
bool ToolChainTest::waitForReadEnd() {
  return waitFor([this] {
    const ReadAllPhase phase = f().exchange.readAll.phase;
    return phase == ReadAllPhase::Finished || phase == ReadAllPhase::Failed;
  }, kReadAllTimeoutMs);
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
  const std::string answer = env().simCommand(testsupport::GetCommand(first, count));
  // rfind at position 0 matches only at the start, so this checks that the answer begins with ok.
  EXPECT_EQ(answer.rfind("ok", 0), 0u) << answer;
  std::vector<int16_t> values = testsupport::RegisterValues<int16_t>(answer);
  EXPECT_EQ(values.size(), static_cast<size_t>(count)) << answer;
  return values;
}

void ToolChainTest::simCommand(const std::string& line) {
  const std::string answer = env().simCommand(line);
  ASSERT_EQ(answer.rfind("ok", 0), 0u) << line << ": " << answer;
}

QString ToolChainTest::cell(int p, ParamColumn column) {
  const GridCell at = ParamCell(p, column);
  return model().MSFlexGrid1.TextMatrix(at.row, at.col);
}
