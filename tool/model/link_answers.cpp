#include "tool/model/link_answers.h"

#include "control/ostrel.h"
#include "tool/link/link_requests.h"
#include "tool/link/link_status.h"
#include "tool/model/form1_model.h"
#include "tool/model/identification.h"
#include "tool/model/link_status_view.h"
#include "tool/model/read_continuations.h"
#include "tool/model/status_view.h"
#include "tool/model/write_all.h"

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
  show_status(f);
  if (f.RequestState == kReadLegacyIdentification && f.Ostrel1 != nullptr &&
      IsSlaveException(LinkResultCode(*f.Ostrel1))) {
    // The governor refused the registers of the legacy signature: it is no legacy model. The
    // signature check sees the non-zero result and goes on with the identification block.
    const auto& continuation = f.readContinuation[kReadLegacyIdentification];
    if (continuation) continuation();
    f.RequestState = 0;
  } else if (f.RequestState == kReadIdentification) {
    IdentificationReadFailed(f);
  } else if (f.RequestState == kReadStatusValues) {
    MarkStatusValuesStale(f);
  } else {
    WriteAllWriteFailed(f);
  }
  f.markChanged();
}
