/*
 * Runs Read All. The click clears what is shown, locks the governor commands and queues the legacy
 * identification. Later steps of the chain report through NoteIdentifying, QueueValueBlocks and
 * NoteBlockEnded. f.exchange.readAll holds the phase and the counts of pending and failed blocks.
 * The pending count reaching zero, or a failure, ends the chain and emits readAllEnded.
 * SetGovernorLoaded records whether a governor is loaded, and ApplyGovernorCommands enables or
 * disables the locked controls to match.
 */
#include "tool/model/read_all.h"

#include <array>

#include "tool/link/link_requests.h"
#include "tool/model/form1_model.h"
#include "tool/model/grid_layout.h"
#include "tool/model/monitoring.h"

namespace {

// The controls that need an identified governor with its configuration loaded.
std::array<ControlState*, 10> GovernorCommands(Form1Model& f) {
  // The ten controls that ApplyGovernorCommands enables and disables together; a control added
  // here stays disabled until a configuration is loaded.
  return {&f.cmdWriteAll,  &f.Command1,        &f.btnViewChartToggle[0], &f.mnuFileOpen,
          &f.mnuFileSave,  &f.mnuFileConvert,  &f.mnuFilePrint,          &f.mnuViewRecorder,
          &f.btnViewChartToggle[1], &f.cmdStartStopMonitoring};
}

// Clears the boxes directly instead of through SetModelNumText, so Label1 is not given a new title
// here.
void ClearIdentification(Form1Model& f) {
  for (QString* box : {&f.txtrd_model_num, &f.txtrd_version_num, &f.txtrd_hardware_num,
                       &f.txtrd_setup_parms, &f.txtrd_monitored_parms, &f.txtrd_menu_parms,
                       &f.txtrd_config_parms}) {
    box->clear();
  }
  f.Label8.caption.clear();
  f.Label10.caption.clear();
  f.txtFunctionCode.text.clear();
}

// Both ends set blocksPending to 0, so a block that ends later is stopped by NoteBlockEnded's
// guard and cannot end the Read All a second time.
void EndReadAll(Form1Model& f, ReadAllPhase phase) {
  f.exchange.readAll.phase = phase;
  f.exchange.readAll.blocksPending = 0;
  f.markChanged();
  emit f.readAllEnded();
}

}  // namespace

void cmdReadAll_Click(Form1Model& f) {
  f.Label1.caption = QStringLiteral("Parameter Setup");
  SetGovernorLoaded(f, false);
  f.Check1.visible = false;
  f.Check1.enabled = false;
  for (TextBoxState& box : f.txt_rpm) box.visible = false;
  // The boxes are emptied without the title rule: the caption stays "Parameter Setup".
  ClearIdentification(f);
  ClearGrids(f);
  ShowMinMaxColumns(f);

  // The restart count is reset, so the chain may again start over from the legacy signature up to
  // kMaxIdentificationRestarts times.
  f.exchange.readAll = ReadAllProgress{ReadAllPhase::Identifying, 0, 0};
  f.exchange.identificationRestarts = 0;
  // Stopping and then starting Timer1 restarts its interval, so the first tick comes one full
  // interval after the request is queued.
  f.Timer1.stop();
  QueueTransmit(f, 0, kReadLegacyIdentification);
  f.Timer1.start();
  f.markChanged();
}

void SetGovernorLoaded(Form1Model& f, bool loaded) {
  f.governorLoaded = loaded;
  // Monitoring needs a loaded governor, so losing it switches polling off; gaining one does not
  // switch monitoring on.
  if (!loaded && f.autoReadOn) SwitchMonitoringOff(f);
  ApplyGovernorCommands(f);
}

void ApplyGovernorCommands(Form1Model& f) {
  for (ControlState* control : GovernorCommands(f)) control->enabled = f.governorLoaded;
  f.markChanged();
}

void NoteIdentifying(Form1Model& f) {
  f.exchange.readAll = ReadAllProgress{ReadAllPhase::Identifying, 0, 0};
}

void QueueValueBlocks(Form1Model& f, std::initializer_list<int16_t> codes) {
  ReadAllProgress& progress = f.exchange.readAll;
  progress.phase = ReadAllPhase::ReadingBlocks;
  progress.blocksPending = 0;
  progress.blocksFailed = 0;
  for (int16_t code : codes) {
    // Only requests that QueueTransmit accepts are counted. Example: with three codes and one
    // refused, blocksPending is 2. If none is accepted, Read All ends Finished at once.
    if (QueueTransmit(f, 0, code)) ++progress.blocksPending;
  }
  if (progress.blocksPending == 0) EndReadAll(f, ReadAllPhase::Finished);
}

void NoteBlockEnded(Form1Model& f, bool answered) {
  ReadAllProgress& progress = f.exchange.readAll;
  // A block that ends while no block phase is running, or after the count has reached zero,
  // changes nothing.
  if (progress.phase != ReadAllPhase::ReadingBlocks || progress.blocksPending <= 0) return;
  if (!answered) ++progress.blocksFailed;
  // Example: with three blocks where two are answered and one is given up, the last one ends the
  // Read All as Finished with blocksFailed at 1.
  if (--progress.blocksPending == 0) EndReadAll(f, ReadAllPhase::Finished);
}

void NoteReadAllFailed(Form1Model& f) {
  SetGovernorLoaded(f, false);
  EndReadAll(f, ReadAllPhase::Failed);
}

void NoteNoGovernor(Form1Model& f) {
  f.Label1.caption = QStringLiteral("No governor identified on COM%1").arg(f.selectedPort);
  NoteReadAllFailed(f);
}

bool IsIdentificationCode(int32_t code) {
  return code == kReadLegacyIdentification || code == kReadIdentification ||
         code == kReadHardwareIdentification;
}

bool IdentificationQueued(const Form1Model& f) {
  const TransmitRing& ring = f.transmitRing;
  // Walks from the slot after RingTail up to and including RingHead, wrapping at kPositions; when
  // tail equals head no slot is checked.
  for (int position = ring.RingTail; position != ring.RingHead;) {
    position = (position + 1) % TransmitRing::kPositions;
    if (IsIdentificationCode(ring.At(position).RequestCode)) return true;
  }
  return false;
}
