// The test governor with its editing state, and what the request queue holds.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "test_governor.h"
#include "tool/link/link_requests.h"
#include "tool/model/form1_model.h"
#include "tool/model/param_cells.h"
#include "tool/ui/cell_edit.h"
#include "tool/ui/edit_state.h"
#include "tool/ui/tuning_edit.h"
#include "tool/values/value_text.h"

namespace edittest {

// Enter pressed and released in the table's or the tuning view's edit box.
inline void PressEnter(Form1Model& f, GridEditState& s) {
  txt_edit_KeyDown(f, s, kKeyEnter);
  txt_edit_KeyUp(f, s, kKeyEnter);
}
inline void PressTuningEnter(Form1Model& f, GridEditState& s) {
  txt_edit_tuning_KeyDown(f, s, kKeyEnter);
  txt_edit_tuning_KeyUp(f, s, kKeyEnter);
}

// (parameter index, request code) of a queued request.
using Request = std::pair<int, int>;

class EditFixture : public testing::Test {
 protected:
  void SetUp() override {
    testgov::IdentifyTestGovernor(f);
    f.messageBox = [this](const QString& text) { messages.push_back(text); };
    f.transmitRing.RingTail = f.transmitRing.RingHead;  // start-up request already taken
  }

  // The requests queued so far, oldest first.
  std::vector<Request> Queued() const {
    std::vector<Request> requests;
    const TransmitRing& ring = f.transmitRing;
    for (int pos = ring.RingTail; pos != ring.RingHead;) {
      pos = (pos + 1) % TransmitRing::kPositions;
      requests.emplace_back(ring.At(pos).ParamIndex, ring.At(pos).RequestCode);
    }
    return requests;
  }

  QString Value(int p) {
    GetParamValueText(f, p);
    return f.currentValueText;
  }

  // The Value cell (row, col) of parameter p in the table.
  static GridCell Cell(int p) { return ParamCell(p, ParamColumn::Value); }

  Form1Model f;
  GridEditState s;
  std::vector<QString> messages;
};

}  // namespace edittest
