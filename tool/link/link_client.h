// The side of the tool that the link routines serve: the control the requests go through, the
// queue they wait in, the message box of a full queue, and the receiver of the control's three
// events. The window's model implements it; the link knows nothing else of it.
#pragma once

#include <QString>

class Ostrel;
class QObject;
class TransmitRing;

class LinkClient {
 public:
  // Ostrel1, or null while there is none (the routines then do nothing).
  virtual Ostrel* LinkControl() const = 0;
  // The queue of pending requests (TransmitRing).
  virtual TransmitRing& PendingRequests() = 0;
  // A plain OK message box.
  virtual void MsgBox(const QString& text) = 0;

  // The control's events: the end of a read, of a write, or a failed transaction.
  virtual void ReadDone() = 0;
  virtual void WriteDone() = 0;
  virtual void CommError() = 0;
  // The object whose life bounds the routing of the events.
  virtual QObject& EventReceiver() = 0;

 protected:
  ~LinkClient() = default;
};

// Routes the events of the client's control to its ReadDone, WriteDone and CommError. Without a
// control nothing is routed.
void ConnectLinkEvents(LinkClient& client);
