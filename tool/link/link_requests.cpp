/*
 * Queues requests in the client's ring and starts single transactions on its control. A
 * transaction is refused while the control is missing or busy.
 */
#include "tool/link/link_requests.h"

#include "control/ostrel.h"
#include "tool/link/link_client.h"
#include "tool/link/transmit_ring.h"

bool QueueTransmit(LinkClient& client, int16_t paramIndex, int32_t requestCode) {
  if (client.PendingRequests().Append(RingEntry{paramIndex, requestCode})) return true;
  // A full ring shows the message here, and the false return lets the caller retry later.
  client.MsgBox(QString::fromLatin1(kTransmitBufferFull));
  return false;
}

namespace {

// The common part of every transaction; false while one is outstanding.
bool PrepareTransaction(Ostrel* link, int32_t pointAddress, int16_t count, bool clearResultCode) {
  // The busy check comes first, so the address and length of an outstanding transaction are never
  // overwritten.
  if (link == nullptr || link->busy()) return false;
  link->setPointAddress(pointAddress);
  link->setDataLength(count);
  // When false, the previous transaction's result code stays on the control.
  if (clearResultCode) link->setResultCode(0);
  link->setContinuous(false);
  link->setEnabled(true);
  return true;
}

}  // namespace

bool StartRead(LinkClient& client, int32_t pointAddress, int16_t count, bool clearResultCode) {
  Ostrel* link = client.LinkControl();
  if (!PrepareTransaction(link, pointAddress, count, clearResultCode)) return false;
  link->ReadData();
  return true;
}

bool StartWrite(LinkClient& client, int32_t pointAddress, int16_t value) {
  Ostrel* link = client.LinkControl();
  if (!PrepareTransaction(link, pointAddress, 1, true)) return false;
  link->setData0(value);
  return true;
}
