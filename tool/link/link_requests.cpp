#include "tool/link/link_requests.h"

#include "control/ostrel.h"
#include "tool/model/form1_model.h"

bool QueueTransmit(Form1Model& f, int16_t paramIndex, int32_t requestCode) {
  if (f.transmitRing.Append(RingEntry{paramIndex, requestCode})) return true;
  f.MsgBox(QString::fromLatin1(kTransmitBufferFull));
  return false;
}

namespace {

// The common part of every transaction; false while one is outstanding.
bool PrepareTransaction(Form1Model& f, int32_t pointAddress, int16_t count, bool clearResultCode) {
  Ostrel* link = f.Ostrel1;
  if (link == nullptr || link->busy()) return false;
  link->setPointAddress(pointAddress);
  link->setDataLength(count);
  if (clearResultCode) link->setResultCode(0);
  link->setContinuous(false);
  link->setEnabled(true);
  return true;
}

}  // namespace

bool StartRead(Form1Model& f, int32_t pointAddress, int16_t count, bool clearResultCode) {
  if (!PrepareTransaction(f, pointAddress, count, clearResultCode)) return false;
  f.Ostrel1->ReadData();
  return true;
}

bool StartWrite(Form1Model& f, int32_t pointAddress, int16_t value) {
  if (!PrepareTransaction(f, pointAddress, 1, true)) return false;
  f.Ostrel1->setData0(value);
  return true;
}
