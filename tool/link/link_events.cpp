#include "tool/link/link_events.h"

#include "control/ostrel.h"
#include "tool/link/link_requests.h"
#include "tool/link/link_status.h"
#include "tool/model/form1_model.h"
#include "tool/model/write_all.h"

namespace {

// Request codes whose read answer continues a chain (12 is a write; its ReadDone is ignored).
bool HasReadContinuation(int16_t code) {
  return (code >= kReadSingleValue && code <= kReadMaximums) || code == kReadFunctionCode;
}

}  // namespace

void Ostrel1_ReadDone(Form1Model& f) {
  const int16_t code = f.RequestState;
  if (HasReadContinuation(code)) {
    const auto& continuation = f.readContinuation[static_cast<size_t>(code)];
    if (continuation) continuation();
    f.RequestState = 0;
  }
  show_status(f);
  f.markChanged();
}

void Ostrel1_WriteDone(Form1Model& f) {
  show_status(f);
  f.RequestState = 0;
  WriteAllWriteConfirmed(f);
  f.markChanged();
}

void Ostrel1_CommError(Form1Model& f) {
  if (f.RequestState == kReadIdentification) {
    // The identification read failed: start the chain again from the legacy signature.
    f.Timer1.stop();
    f.transmitRing.ResetToIdentification();
    f.Timer1.start();
    return;
  }
  show_status(f);
  WriteAllWriteFailed(f);
}

void ConnectLinkEvents(Form1Model& f) {
  if (f.Ostrel1 == nullptr) return;
  QObject::connect(f.Ostrel1, &Ostrel::ReadDone, &f, [&f] { Ostrel1_ReadDone(f); });
  QObject::connect(f.Ostrel1, &Ostrel::WriteDone, &f, [&f] { Ostrel1_WriteDone(f); });
  QObject::connect(f.Ostrel1, &Ostrel::CommError, &f, [&f] { Ostrel1_CommError(f); });
}
