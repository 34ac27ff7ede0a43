#include "tool/model/request_tick.h"

#include "control/ostrel.h"
#include "tool/link/link_requests.h"
#include "tool/model/chart_recorder.h"
#include "tool/model/form1_model.h"
#include "tool/model/governor_requests.h"
#include "tool/model/monitoring.h"
#include "tool/model/read_all.h"
#include "tool/model/status_view.h"
#include "tool/model/write_all.h"

namespace {

bool IsValueBlock(int32_t code) {
  return code == kReadParameterValues || code == kReadDefaults || code == kReadMinimums ||
         code == kReadMaximums || code == kReadFunctionCode;
}

// A transaction given up by the tick can still be on the link; a new one waits for it to end, so
// that its late answer is never taken for the new request.
bool LinkBusy(const Form1Model& f) { return f.Ostrel1 != nullptr && f.Ostrel1->busy(); }

// True when a poll was queued.
bool QueuePollWhenDrained(Form1Model& f) {
  if (f.transmitRing.RingCount != 0) return false;
  if (f.mnuViewRecorder.checked) return QueueTransmit(f, 0, kReadChartBlock);
  if (!f.autoReadOn) return false;
  f.Shape1.fillColor = f.blinkToggle ? kLampLit : kLampDark;
  return QueueTransmit(f, 0, kReadStatusValues);
}

}  // namespace

void RequestGivenUp(Form1Model& f, int32_t code) {
  if (code == kWriteParameter) {
    WriteAllWriteAbandoned(f);
  } else if (IsIdentificationCode(code)) {
    if (IdentificationQueued(f)) return;
    if (f.writeVerifyPending) {
      WriteAllCheckUnanswered(f);
    } else {
      NoteNoGovernor(f);
    }
  } else if (IsValueBlock(code)) {
    NoteBlockEnded(f, false);
  } else if (code == kReadStatusValues) {
    MarkStatusValuesStale(f);
  }
}

void Timer1_Timer(Form1Model& f) {
  f.blinkToggle = !f.blinkToggle;
  ShowChartWarning(f);
  if (f.RequestState != 0) {
    if (++f.WaitTicks > kMaxWaitTicks) {
      const int16_t code = f.RequestState;
      f.WaitTicks = 0;
      f.RequestState = 0;
      RequestGivenUp(f, code);
      f.markChanged();
    }
    return;
  }
  f.WaitTicks = 0;
  if (LinkBusy(f)) return;
  TransmitRing& ring = f.transmitRing;
  if (ring.RingCount > 0) --ring.RingCount;
  RingEntry entry;
  bool changed = false;
  if (ring.TakeNext(entry)) {
    changed = true;
    if (!StartRequest(f, entry.RequestCode, entry.ParamIndex)) RequestGivenUp(f, entry.RequestCode);
  }
  // An idle tick with nothing to send leaves the window alone.
  if (QueuePollWhenDrained(f) || changed) f.markChanged();
}
