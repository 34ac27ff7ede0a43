// The tool's window over the real chain (see tool_chain.h), with its first Read All finished
// and the table showing what the simulator holds.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "tool_chain.h"

namespace simwin {

// Generous bound for anything that goes over the link on a loaded machine.
inline constexpr int kLinkTimeoutMs = testsupport::ToolChain::kLinkTimeoutMs;

class SimWindow : public testsupport::ToolChain {
 public:
  // Starts the simulator and torvex, then the tool, and waits until the parameter table and
  // its limits show what the simulator holds. False with `error` set otherwise.
  bool start(std::string& error);

  // Holding registers of the simulator from `first` (5-digit numbering), as it prints them
  // (0 to 65535); empty on failure.
  std::vector<int> simRegisters(int first, int count) { return env().sim().registers<int>(first, count); }
  // The Value cells as the table would show the simulator's registers.
  QStringList expectedValueCells();
  QStringList valueCells();
  // Waits until the Value cells show the simulator's registers.
  bool waitForTableToMatchSim();
  // Waits until nothing is queued or outstanding.
  bool waitForIdleLink();
};

}  // namespace simwin
