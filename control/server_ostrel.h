// Ostrel1 over torvex. ReadData sends a read message (code 4: channel = Port, Node, Register =
// PointAddress, Count = DataLength) and a put of Data(0) a one-register write (code 7); the
// reply, on the link's window, ends the transaction with ReadDone (values in Data(i)),
// WriteDone or CommError. Events always come from the event loop, never from inside the call
// that started the transaction, and Busy is True from the request until its event.
//
// ResultCode and ErrorCode: ErrorCode is cleared when a transaction starts. A reply sets
// ResultCode: 0 on success, the server's Result (the library's code: 1..255 slave exception,
// 256.. library codes such as 263 time-out) on failure. The control's own failures leave
// ResultCode alone and set ErrorCode: 301 no server / no answer within the channel's time-out
// and a margin, 302 no free message slot, 303..306 a property out of range (see
// CheckTransaction), 305 also when the server cannot open the channel (OpenFailure then holds the
// reason the server gave, such as "port busy (held by ..., process 1234)").
//
// Enabled False refuses transactions: ReadData returns False, nothing is sent, no event follows.
// Continuous is accepted and has no effect (no repeated polling). Connect's argument is not
// used: Connect finds the running server or starts one; when none comes up it raises CommError
// (301). A server that goes away later is started again in the background, and the transactions
// meanwhile end with 301. Disconnect releases the link; an outstanding transaction is dropped
// without an event.
#pragma once

#include <QTimer>
#include <cstdint>
#include <optional>

#include "control/control_errors.h"
#include "control/ostrel.h"
#include "server/protocol/message_record.h"

class TorvexLink;

class ServerOstrel : public Ostrel {
  Q_OBJECT

 public:
  // Time added to the channel's reply time-out before a transaction is given up.
  static constexpr int kWatchdogMarginMs = 2000;

  explicit ServerOstrel(TorvexLink& link, QObject* parent = nullptr);

  bool busy() const override { return pending_.has_value(); }
  // True when the transaction was started (an event follows); False while busy or disabled.
  bool ReadData() override;
  void setData0(int16_t value) override;
  void Connect(bool wait) override;
  void Disconnect() override;

 private:
  enum class Outcome { ReadDone, WriteDone, CommError };
  struct Pending {
    TransactionKind kind;
    int16_t port;
    uint32_t tag;
    torvex::protocol::MessageRecord message;
    bool sent = false;
  };

  bool start(TransactionKind kind, int16_t value);
  void dispatch();
  void onReply(const torvex::protocol::MessageRecord& reply);
  void onOpenReplied(int port, bool opened);
  // Ends the outstanding transaction from the event loop, unless it has ended by then.
  void failLater(int16_t errorCode);
  void fail(int16_t errorCode);
  // 305, with why the server could not open the port when it said.
  void failToOpen(const QString& reason);
  void finish(Outcome outcome);

  TorvexLink& link_;
  std::optional<Pending> pending_;
  QTimer watchdog_;
};
