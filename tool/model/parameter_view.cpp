/*
 * Brings the parameter frames to the front and keeps Label1's title in step with the model number.
 * Timer1 is stopped while the frames switch and restarted only if it was running.
 */
#include "tool/model/parameter_view.h"

#include "tool/model/form1_model.h"

void ShowParameterView(Form1Model& f) {
  const bool ticking = f.Timer1.isActive();
  f.Timer1.stop();
  f.frmChartRecorder.visible = false;
  f.frmTuning.visible = false;
  f.frmSaveData.visible = false;
  f.frmParmSetup.visible = true;
  f.frmReadWriteAll.visible = true;
  f.frmParmView.visible = !f.minMaxShown;
  f.mnuViewRecorder.checked = false;
  f.mnuViewParameters.checked = true;
  if (ticking) f.Timer1.start();
  f.markChanged();
}

void SetModelNumText(Form1Model& f, const QString& text) {
  // An unchanged text returns early, so Label1 is not rewritten and no change is signalled.
  if (f.txtrd_model_num == text) return;
  f.txtrd_model_num = text;
  f.Label1.caption = QStringLiteral("TLV-") + text + QStringLiteral(" Parameter Setup");
  f.markChanged();
}
