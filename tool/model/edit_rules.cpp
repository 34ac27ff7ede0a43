/*
 * Small queries over Form1Model for the editors: whether a parameter slot is in use, a parameter's
 * Value text, whether the governor reports limit blocks, and whether a write of a parameter waits
 * in the transmit ring.
 */
#include "tool/model/edit_rules.h"

#include "tool/link/link_requests.h"
#include "tool/model/form1_model.h"
#include "tool/model/param_cells.h"
#include "tool/values/value_text.h"

bool IsPresentParam(const Form1Model& f, int p) {
  return p >= 0 && p < f.paramCount && p < Form1Model::kMaxParams &&
         f.paramPresent[static_cast<size_t>(p)];
}

QString ValueCellText(Form1Model& f, int p) {
  // GetParamValueText leaves its result in f.currentValueText, which is why f is not const.
  GetParamValueText(f, p);
  return f.currentValueText;
}

bool HasLimitBlocks(const Form1Model& f) {
  return f.governorKey != QLatin1String(kOffsetGovernorKey) &&
         f.governorKey != QLatin1String("771000000");
}

bool ParamWriteQueued(const Form1Model& f, int p) {
  const TransmitRing& ring = f.transmitRing;
  // Steps before reading, so the walk covers the positions after RingTail up to and including
  // RingHead; when tail equals head nothing is checked and the answer is false.
  for (int pos = ring.RingTail; pos != ring.RingHead;) {
    pos = (pos + 1) % TransmitRing::kPositions;
    const RingEntry& entry = ring.At(pos);
    if (entry.RequestCode == kWriteParameter && entry.ParamIndex == p) return true;
  }
  return false;
}
