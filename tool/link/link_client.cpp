/*
 * Routes the control's three events to the client's handlers.
 */
#include "tool/link/link_client.h"

#include "control/ostrel.h"

void ConnectLinkEvents(LinkClient& client) {
  Ostrel* link = client.LinkControl();
  if (link == nullptr) return;
  QObject& receiver = client.EventReceiver();
  // The receiver is the connection's context object, so Qt drops the routing when it is destroyed.
  // The captured client reference must stay valid until then.
  QObject::connect(link, &Ostrel::ReadDone, &receiver, [&client] { client.ReadDone(); });
  QObject::connect(link, &Ostrel::WriteDone, &receiver, [&client] { client.WriteDone(); });
  QObject::connect(link, &Ostrel::CommError, &receiver, [&client] { client.CommError(); });
}
