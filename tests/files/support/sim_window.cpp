/*
 * Drives the real tool against a simulator: start brings up the simulator chain and then the tool,
 * and polls with waitUntil until the table shows what the simulator's registers hold, the cell in
 * row 1, column 4 of the table is filled and the link is idle. expectedValueCells turns holding
 * registers from 40001 into cell text with RegisterToValueText, and valueCells reads the same
 * cells back one by one, so the waits compare like with like.
 */
#include "sim_window.h"

#include "tool/model/param_cells.h"
#include "tool/values/value_text.h"

namespace simwin {

using linktest::waitUntil;

bool SimWindow::start(std::string& error) {
  if (!startGovernor(error)) return false;
  startApp();
  const bool read = waitUntil(
      [this] {
        const Form1Model& f = model();
        return f.paramCount > 0 && valueCells() == expectedValueCells() &&
               f.MSFlexGrid1.TextMatrix(1, 4) != QString() && f.transmitRing.Empty() &&
               f.RequestState == 0;
      },
      kLinkTimeoutMs);
  if (!read) error = "the first Read All did not fill the table";
  return read;
}

QStringList SimWindow::expectedValueCells() {
  Form1Model& f = model();
  const std::vector<int> regs = simRegisters(40001, f.paramCount);
  QStringList cells;
  // A failed or short read gives an empty list. While paramCount is above 0, that never equals the
  // table, so the waits keep polling.
  if (static_cast<int>(regs.size()) != f.paramCount) return cells;
  for (int p = 0; p < f.paramCount; ++p) {
    // The cast turns the printed 0 to 65535 into a signed 16-bit value, so 65535 arrives as -1.
    cells.push_back(RegisterToValueText(f.governorKey, p, f.paramPresent[static_cast<size_t>(p)],
                                        static_cast<int16_t>(regs[static_cast<size_t>(p)])));
  }
  return cells;
}

QStringList SimWindow::valueCells() {
  Form1Model& f = model();
  QStringList cells;
  for (int p = 0; p < f.paramCount; ++p) {
    // GetParamValueText leaves its answer in currentValueText, so each one is taken before the
    // next call replaces it.
    GetParamValueText(f, p);
    cells.push_back(f.currentValueText);
  }
  return cells;
}

bool SimWindow::waitForTableToMatchSim() {
  return waitUntil([this] { return valueCells() == expectedValueCells(); }, kLinkTimeoutMs);
}

bool SimWindow::waitForIdleLink() {
  return waitUntil(
      [this] { return model().transmitRing.Empty() && model().RequestState == 0; },
      kLinkTimeoutMs);
}

}  // namespace simwin
