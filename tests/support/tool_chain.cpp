/*
 * Remembers the current folder when constructed and restores it only after the app is destroyed.
 * startGovernor starts the simulator and server through env_, then moves into the private folder.
 * createApp destroys any old app before building a new one and collects its message boxes in
 * messages.
 */
#include "tool_chain.h"

#include <QDir>

namespace testsupport {

ToolChain::ToolChain() : previousDir_(QDir::currentPath()) {}

ToolChain::~ToolChain() {
  // The app goes first, so anything it writes while being destroyed stays in the private folder.
  app_.reset();
  QDir::setCurrent(previousDir_);
}

bool ToolChain::startGovernor(std::string& error, const std::vector<std::string>& simArgs) {
  if (!env_.startSim(error, simArgs)) return false;
  if (!env_.startServer()) {
    error = "torvex did not start";
    return false;
  }
  QDir::setCurrent(QString::fromStdString(env_.root()));
  return true;
}

void ToolChain::createApp() {
  app_.reset();
  app_ = std::make_unique<KelmoraApp>();
  app_->model().messageBox = [this](const QString& text) { messages << text; };
}

void ToolChain::startApp() {
  createApp();
  app_->start();
}

}  // namespace testsupport
