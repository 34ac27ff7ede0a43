#include "sim_window.h"

#include <QDir>
#include <sstream>

#include "tool/ui/value_text.h"

namespace simwin {

using linktest::waitUntil;

SimWindow::SimWindow() : previousDir_(QDir::currentPath()) {}

SimWindow::~SimWindow() {
  app_.reset();
  QDir::setCurrent(previousDir_);
}

bool SimWindow::start(std::string& error) {
  if (!env_.startSim(error)) return false;
  if (!env_.startServer()) {
    error = "torvex did not start";
    return false;
  }
  QDir::setCurrent(QString::fromStdString(env_.root()));
  app_ = std::make_unique<KelmoraApp>();
  model().messageBox = [this](const QString& text) { messages.push_back(text); };
  app_->start();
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

std::vector<int> SimWindow::simRegisters(int first, int count) {
  std::istringstream answer(
      env_.simCommand("get " + std::to_string(first) + " " + std::to_string(count)));
  std::string ok;
  answer >> ok;
  std::vector<int> values;
  if (ok != "ok") return values;
  for (int value = 0; answer >> value;) values.push_back(value);
  return values;
}

QStringList SimWindow::expectedValueCells() {
  Form1Model& f = model();
  const std::vector<int> regs = simRegisters(40001, f.paramCount);
  QStringList cells;
  if (static_cast<int>(regs.size()) != f.paramCount) return cells;
  for (int p = 0; p < f.paramCount; ++p) {
    cells.push_back(RegisterToValueText(f.governorKey, p, f.paramPresent[static_cast<size_t>(p)],
                                        static_cast<int16_t>(regs[static_cast<size_t>(p)])));
  }
  return cells;
}

QStringList SimWindow::valueCells() {
  Form1Model& f = model();
  QStringList cells;
  for (int p = 0; p < f.paramCount; ++p) {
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
