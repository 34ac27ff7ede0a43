/*
 * Checks three parts of Form1Model behaviour: any number of markChanged calls in one event-loop
 * turn give one changed signal, delivered later from the loop; SetModelNumText rewrites the title
 * only when the model text changes; and ShowParameterView switches to the parameter frames and
 * menu checks, while frmParmView follows the status or min/max column layout and Timer1 keeps
 * whatever state it had.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "tool/model/form1_model.h"
#include "tool/model/grid_layout.h"
#include "tool/model/parameter_view.h"

namespace {

TEST(Form1ModelChanges, SeveralChangesInOneTurnGiveOneRefresh) {
  Form1Model f;
  QSignalSpy refreshes(&f, &Form1Model::changed);
  f.markChanged();
  f.markChanged();
  // ShowParameterView in the same turn adds no second refresh.
  ShowParameterView(f);
  EXPECT_EQ(refreshes.count(), 0);  // delivered from the event loop
  QCoreApplication::processEvents();
  EXPECT_EQ(refreshes.count(), 1);
  f.markChanged();
  QCoreApplication::processEvents();
  EXPECT_EQ(refreshes.count(), 2);
}

TEST(TitleRule, FollowsTheModelNumberWhenItChanges) {
  Form1Model f;
  SetModelNumText(f, "8400");
  EXPECT_EQ(f.Label1.caption, "TLV-8400 Parameter Setup");
  f.Label1.caption = "Record for TLV-8400 not found";
  // The caption set by hand stays because the model text is the same.
  SetModelNumText(f, "8400");  // no change, no new title
  EXPECT_EQ(f.Label1.caption, "Record for TLV-8400 not found");
  SetModelNumText(f, "");
  EXPECT_EQ(f.Label1.caption, "TLV- Parameter Setup");
}

TEST(ParameterView, ShowsTheTableAndKeepsTheTimersState) {
  Form1Model f;
  f.frmChartRecorder.visible = f.frmTuning.visible = f.frmSaveData.visible = true;
  f.frmParmSetup.visible = f.frmReadWriteAll.visible = false;
  f.mnuViewRecorder.checked = true;
  f.mnuViewParameters.checked = false;
  ShowStatusColumns(f);
  f.frmParmView.visible = false;
  f.Timer1.start();

  ShowParameterView(f);
  EXPECT_FALSE(f.frmChartRecorder.visible);
  EXPECT_FALSE(f.frmTuning.visible);
  EXPECT_FALSE(f.frmSaveData.visible);
  EXPECT_TRUE(f.frmParmSetup.visible);
  EXPECT_TRUE(f.frmReadWriteAll.visible);
  EXPECT_TRUE(f.frmParmView.visible);  // the status layout is on
  EXPECT_FALSE(f.mnuViewRecorder.checked);
  EXPECT_TRUE(f.mnuViewParameters.checked);
  EXPECT_TRUE(f.Timer1.isActive());

  f.Timer1.stop();
  // With the min/max layout chosen, the parameter view hides frmParmView, and the stopped timer
  // stays stopped.
  ShowMinMaxColumns(f);
  ShowParameterView(f);
  EXPECT_FALSE(f.frmParmView.visible);
  EXPECT_FALSE(f.Timer1.isActive());
}

}  // namespace
