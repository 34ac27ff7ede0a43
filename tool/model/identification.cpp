/*
 * Handles the replies to the identification reads, either while reading a governor in or while
 * verifying it before a write-all. The legacy block is checked first for the legacy signature;
 * without it the standard identification block is read. HandleIdentification fills the model,
 * software and count boxes, and software at or above kFirstSoftwareWithHardwareBlock needs one
 * more read handled by HandleHardwareIdentification. Value blocks are queued only after
 * LoadGovernorConfiguration returns Loaded. When writeVerifyPending is set, the handlers compare
 * the replies with the boxes and either start the write-all or report a different governor.
 */
#include "tool/model/identification.h"

#include "control/ostrel.h"
#include "tool/link/link_requests.h"
#include "tool/model/form1_model.h"
#include "tool/model/governor_config.h"
#include "tool/model/governor_requests.h"
#include "tool/model/legacy_tables.h"
#include "tool/model/parameter_view.h"
#include "tool/model/read_all.h"
#include "tool/model/write_all.h"
#include "tool/values/number_format.h"

namespace {

// What a legacy governor does not report, and its built-in limit table.
struct LegacyModel {
  const char* model;
  void (*fillTable)(Form1Model&);
};
constexpr LegacyModel k7710{"7710", FillLegacyTable7710};
constexpr LegacyModel k7630{"7630", FillLegacyTable7630};
constexpr const char* kLegacyMonitored = "8";
constexpr const char* kLegacySetup = "21";
constexpr const char* kLegacyMenu = "19";
constexpr const char* kDefaultConfigCount = "5";

// Without Ostrel1, every register reads as 0.
int16_t Reg(const Form1Model& f, int i) { return f.Ostrel1 ? f.Ostrel1->Data(i) : int16_t{0}; }

QString Text(int16_t value) { return QString::number(value); }

// A box compared with a register as numbers; a box without a number matches nothing.
bool BoxHolds(const QString& box, int16_t value) {
  const std::optional<double> number = NumericValue(box);
  // The comparison is numeric, so "0012" matches 12, while empty or non-numeric text matches
  // nothing.
  return number && *number == value;
}

bool InRange(int16_t value, int16_t highest) { return value >= 0 && value <= highest; }

// Identification numbers that do not fit the governor key: nothing is loaded or read, and the
// value handlers leave the grids alone.
void RefuseIdentification(Form1Model& f) {
  // The counts, presence and configMissing are cleared before the message, then the read-all is
  // marked failed.
  f.paramCount = 0;
  f.monitoredCount = 0;
  f.paramPresent.fill(false);
  f.configMissing = true;
  f.MsgBox(QStringLiteral("The governor reports model %1, hardware %2, software %3. Kelmora handles "
                          "model numbers 0 to %4, hardware numbers 0 to %5 and software numbers "
                          "0 to %6; the governor's parameters are not read.")
               .arg(f.txtrd_model_num, f.txtrd_hardware_num, f.txtrd_version_num)
               .arg(kMaxModelNumber)
               .arg(kMaxHardwareNumber)
               .arg(kMaxSoftwareNumber));
  NoteReadAllFailed(f);
}

// The configuration of the identified governor, then its blocks.
void LoadAndQueueBlocks(Form1Model& f) {
  // Any other result, including LaidOut on the first layout, ends the read-all without queuing
  // blocks.
  if (LoadGovernorConfiguration(f) != ConfigLoadResult::Loaded) {
    NoteReadAllFailed(f);
    return;
  }
  QueueValueBlocks(f, {kReadParameterValues, kReadDefaults, kReadMinimums, kReadMaximums,
                       kReadFunctionCode});
}

void SetLegacyIdentification(Form1Model& f, const LegacyModel& model) {
  SetModelNumText(f, QString::fromLatin1(model.model));
  // A legacy governor gets "0" for both software and hardware. For the 7710 that gives key
  // "771000000", and FunctionCodeRegister joins "7710" + "0" + "0" into "771000", which selects
  // 40025.
  f.txtrd_version_num = QStringLiteral("0");
  f.txtrd_hardware_num = QStringLiteral("0");
  f.txtrd_monitored_parms = QString::fromLatin1(kLegacyMonitored);
  f.txtrd_setup_parms = QString::fromLatin1(kLegacySetup);
  f.txtrd_menu_parms = QString::fromLatin1(kLegacyMenu);
  f.txtrd_config_parms = QString::fromLatin1(kDefaultConfigCount);
}

void CheckIdentification(Form1Model& f, int16_t model, int16_t software) {
  // A hardware box of "0" means no hardware block was read, so software is compared directly.
  // Otherwise, when the reply's software has a hardware block, the model and software are kept in
  // exchange.check and HandleHardwareIdentification finishes the comparison.
  if (!BoxHolds(f.txtrd_model_num, model)) {
    DifferentGovernor(f);
  } else if (f.txtrd_hardware_num == QLatin1String("0")) {
    if (BoxHolds(f.txtrd_version_num, software)) {
      StartWriteAll(f);
    } else {
      DifferentGovernor(f);
    }
  } else if (software >= kFirstSoftwareWithHardwareBlock) {
    f.exchange.check = IdentityCheck{model, software};
    QueueTransmit(f, 0, kReadHardwareIdentification);
  } else {
    DifferentGovernor(f);
  }
}

}  // namespace

void HandleLegacyIdentification(Form1Model& f) {
  // The signature counts only on a zero result code; registers 1..3 must then be 5, 1 and 1.
  const bool signature = f.Ostrel1 != nullptr && f.Ostrel1->resultCode() == 0 &&
                         HasLegacySignature(Reg(f, 1), Reg(f, 2), Reg(f, 3));
  if (!f.writeVerifyPending) NoteIdentifying(f);
  if (!signature) {
    // Without the signature the standard identification block is read next.
    QueueTransmit(f, 0, kReadIdentification);
    return;
  }
  const LegacyModel& model = IsLegacy7710(Reg(f, 0)) ? k7710 : k7630;
  if (f.writeVerifyPending) {
    // This comparison is of exact text, so the boxes must hold "7710" or "7630" and "0" as
    // written.
    const bool same = f.txtrd_model_num == QLatin1String(model.model) &&
                      f.txtrd_hardware_num == QLatin1String("0") &&
                      f.txtrd_version_num == QLatin1String("0");
    if (same) {
      StartWriteAll(f);
    } else {
      DifferentGovernor(f);
    }
    return;
  }
  SetLegacyIdentification(f, model);
  if (LoadGovernorConfiguration(f) != ConfigLoadResult::Loaded) {
    NoteReadAllFailed(f);
    return;
  }
  // The built-in table is applied only after the configuration loaded. Only parameter values are
  // then queued.
  model.fillTable(f);
  QueueValueBlocks(f, {kReadParameterValues});
}

void HandleIdentification(Form1Model& f) {
  const int16_t model = Reg(f, 0);
  const int16_t software = Reg(f, 1);
  // A reply arrived, so the restart count starts over.
  f.exchange.identificationRestarts = 0;
  if (f.writeVerifyPending) {
    CheckIdentification(f, model, software);
    return;
  }
  SetModelNumText(f, Text(model));
  f.txtrd_version_num = Text(software);
  f.txtrd_monitored_parms = Text(Reg(f, 2));
  f.txtrd_setup_parms = Text(Reg(f, 3));
  f.txtrd_menu_parms = Text(Reg(f, 4));
  f.markChanged();
  // The range check comes after the boxes are filled, so the refusal message shows the numbers the
  // governor reported.
  if (!InRange(model, kMaxModelNumber) || !InRange(software, kMaxSoftwareNumber)) {
    RefuseIdentification(f);
    return;
  }
  if (software >= kFirstSoftwareWithHardwareBlock) {
    QueueTransmit(f, 0, kReadHardwareIdentification);
    return;
  }
  // Without a hardware block, the config count is "5" and hardware is "0".
  f.txtrd_config_parms = QString::fromLatin1(kDefaultConfigCount);
  f.txtrd_hardware_num = QStringLiteral("0");
  LoadAndQueueBlocks(f);
}

void HandleHardwareIdentification(Form1Model& f) {
  const int16_t hardware = Reg(f, 1);
  if (f.writeVerifyPending) {
    // The model and software saved by CheckIdentification are compared with the boxes, together
    // with the hardware from this reply.
    const bool same = BoxHolds(f.txtrd_model_num, f.exchange.check.model) &&
                      BoxHolds(f.txtrd_hardware_num, hardware) &&
                      BoxHolds(f.txtrd_version_num, f.exchange.check.software);
    if (same) {
      StartWriteAll(f);
    } else {
      DifferentGovernor(f);
    }
    return;
  }
  f.txtrd_config_parms = Text(Reg(f, 0));
  f.txtrd_hardware_num = Text(hardware);
  f.markChanged();
  if (!InRange(hardware, kMaxHardwareNumber)) {
    RefuseIdentification(f);
    return;
  }
  LoadAndQueueBlocks(f);
}

void IdentificationReadFailed(Form1Model& f) {
  // After kMaxIdentificationRestarts restarts, a failed read restarts nothing more.
  if (f.exchange.identificationRestarts >= kMaxIdentificationRestarts) return;
  ++f.exchange.identificationRestarts;
  // The timer is stopped while the ring is reset to the identification read, then started again.
  f.Timer1.stop();
  f.transmitRing.ResetToIdentification();
  f.Timer1.start();
}
