/*
 * Runs the form model against the simulated governor in a private temporary folder. The
 * constructor points the model's application and port folders there, sets the link's server
 * program and attaches the link controls. open starts the simulator and server, loads the form,
 * waits for identification, then shows the chart recorder. newestAfter waits on the strip's
 * appended total. The destructor stops the timer before unloading the form.
 */
#include "sim_chart_session.h"

#include "tool/model/chart_recorder.h"
#include "tool/model/request_handlers.h"
#include "tool/model/startup.h"

namespace charttest {

SimChartSession::SimChartSession() {
  f_.appDir = dir_.path();
  f_.commPortDir = dir_.path();
  f_.configDatabasePath = QStringLiteral(KELMORA_CONFIG_DATABASE);
  link_.serverProgram = QString::fromStdString(linktest::LinkTestEnv::torvexBinary());
  AttachLinkControls(f_, ostrel_, serial_);
}

SimChartSession::~SimChartSession() {
  f_.Timer1.stop();
  Form_Unload(f_);
}

bool SimChartSession::waitUntil(const std::function<bool()>& done, int timeoutMs) {
  return linktest::waitUntil(done, timeoutMs);
}

bool SimChartSession::open(const std::vector<std::string>& simArgs, const QString& key, std::string& error) {
  if (!env_.startSim(error, simArgs)) return false;
  if (!env_.startServer()) {
    error = "torvex did not come up";
    return false;
  }
  Form_Load(f_);
  const bool identified = waitUntil(
      [&] { return f_.governorKey == key && f_.configLoaded && !f_.configMissing && f_.transmitRing.RingCount == 0; },
      kIdentifyTimeoutMs);
  if (!identified) {
    error = "governor not identified as " + key.toStdString() + " (key \"" + f_.governorKey.toStdString() +
            "\", status \"" + f_.statusBarText.toStdString() + "\")";
    return false;
  }
  f_.mpuFileName = dir_.filePath(QStringLiteral("MPU_DATA00.CSV"));
  ShowChartRecorder(f_);
  return true;
}

std::optional<double> SimChartSession::newestAfter(int blocks, int timeoutMs) {
  // The target counts from the total at the call. With blocks 2, the wait ends once two more
  // blocks' worth of samples have been appended since then.
  const int64_t target = f_.chart.Strip1.appendedTotal() + int64_t{blocks} * kChartBlockSamples;
  if (!waitUntil([&] { return f_.chart.Strip1.appendedTotal() >= target; }, timeoutMs)) return std::nullopt;
  return f_.chart.chartSamples.back();
}

}  // namespace charttest
