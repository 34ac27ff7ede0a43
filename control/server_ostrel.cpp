/*
 * Runs one transaction at a time through the server link. start checks the request and stores it
 * as pending_, and dispatch sends it, first sending an open when the link needs one, and arms a
 * watchdog. A matching reply, a failed open, the watchdog or a deferred failure then ends it
 * through finish. finish clears pending_ before it emits, so a handler can start the next
 * transaction from inside the signal.
 */
#include "control/server_ostrel.h"

#include <algorithm>

#include "control/torvex_link.h"
#include "server/protocol/message_access.h"

namespace {

namespace code = torvex::protocol::code;
using torvex::client::Status;
using torvex::protocol::MessageRecord;

// Only a full slot table maps to kMsgOverrun; any other failed status becomes kOcxFailure.
int16_t ErrorForStatus(Status status) {
  return status == Status::NoFreeSlot ? control_error::kMsgOverrun : control_error::kOcxFailure;
}

}  // namespace

ServerOstrel::ServerOstrel(TorvexLink& link, QObject* parent) : Ostrel(parent), link_(link) {
  watchdog_.setSingleShot(true);
  connect(&watchdog_, &QTimer::timeout, this, [this] { fail(control_error::kOcxFailure); });
  connect(&link_, &TorvexLink::replyReceived, this, &ServerOstrel::onReply);
  connect(&link_, &TorvexLink::openReplied, this, &ServerOstrel::onOpenReplied);
  // A transaction started while the link was connecting is held unsent and goes out here, whatever
  // the result; dispatch then deals with a missing server.
  connect(&link_, &TorvexLink::connectFinished, this, [this](bool) {
    if (pending_ && !pending_->sent) dispatch();
  });
}

bool ServerOstrel::ReadData() { return start(TransactionKind::Read, 0); }

void ServerOstrel::setData0(int16_t value) { start(TransactionKind::Write, value); }

bool ServerOstrel::start(TransactionKind kind, int16_t value) {
  // Returns false only when busy or disabled; a request that fails the range check still returns
  // true and ends in CommError.
  if (pending_ || !enabled()) return false;
  setErrorCode(control_error::kNone);
  setOpenFailure(QString());
  const TransactionRequest request{kind, port(), node(), pointAddress(), dataLength()};
  MessageRecord message{};
  torvex::protocol::DataRequest& data = message.data;
  data.header.channel = static_cast<uint16_t>(port());
  data.header.code = kind == TransactionKind::Read ? code::kRead : code::kWrite;
  data.node = static_cast<uint16_t>(node());
  data.registerNumber = static_cast<uint32_t>(pointAddress());
  data.count = kind == TransactionKind::Read ? static_cast<uint16_t>(dataLength()) : 1;
  data.values[0] = static_cast<uint16_t>(value);
  // pending_ is set before the range check so that failLater has a tag to match.
  pending_ = Pending{kind, port(), link_.nextTag(), message};

  const int16_t refused = CheckTransaction(request);
  if (refused != control_error::kNone) {
    // Deferred so that CommError is never emitted from inside ReadData or setData0.
    failLater(refused);
  } else if (!link_.connecting()) {
    dispatch();  // otherwise it goes out when the server is reached
  }
  return true;
}

void ServerOstrel::dispatch() {
  Pending& pending = *pending_;
  pending.sent = true;
  if (!link_.hasLiveServer()) {
    link_.restartServer();
    failLater(control_error::kOcxFailure);
    return;
  }
  Status status = Status::Ok;
  if (link_.needsOpen(pending.port)) status = link_.sendOpen(pending.port);
  if (status == Status::Ok) status = link_.send(pending.message, pending.tag);
  if (status != Status::Ok) {
    failLater(ErrorForStatus(status));
    return;
  }
  // The channel's own timeout plus a margin, so the server has its full timeout to answer first.
  watchdog_.start(link_.timeoutMsFor(pending.port) + kWatchdogMarginMs);
}

void ServerOstrel::onReply(const MessageRecord& reply) {
  // Replies that come before dispatch, after the transaction has ended, or with another tag are
  // ignored.
  if (!pending_ || !pending_->sent || TorvexLink::tagOf(reply) != pending_->tag) return;
  const bool read = pending_->kind == TransactionKind::Read;
  const uint16_t replyCode = reply.header.code;
  if (replyCode == (read ? code::kReadDone : code::kWriteDone)) {
    setResultCode(0);
    if (read) {
      // Slots past the values read are zeroed, and at most 128 values are copied.
      data_.fill(0);
      if (const auto values = torvex::protocol::values(reply)) {
        const size_t count = std::min(values->size(), data_.size());
        for (size_t i = 0; i < count; ++i) data_[i] = static_cast<int16_t>((*values)[i]);
      }
    }
    finish(read ? Outcome::ReadDone : Outcome::WriteDone);
  } else if (replyCode == (read ? code::kReadFailed : code::kWriteFailed)) {
    // With an open-failure text this is reported as 305 with the reason; other failures set only
    // ResultCode and leave ErrorCode 0.
    setResultCode(static_cast<int16_t>(reply.header.result));
    const std::string openFailure = torvex::protocol::openFailure(reply);
    if (!openFailure.empty()) {
      failToOpen(QString::fromStdString(openFailure));  // the server could not open the port
    } else {
      finish(Outcome::CommError);
    }
  } else if (replyCode == code::kBadChannel) {
    fail(control_error::kInvalidSerialPort);
  } else {
    fail(control_error::kOcxFailure);
  }
}

// The channel's open precedes the transaction in the server's queue: when it fails, so does the
// transaction.
void ServerOstrel::onOpenReplied(int openedPort, bool opened) {
  // Only a failed open on the port of a sent transaction ends it; a successful open waits for the
  // data reply.
  if (opened || !pending_ || !pending_->sent || pending_->port != openedPort) return;
  failToOpen(link_.openFailure(openedPort));
}

void ServerOstrel::failToOpen(const QString& reason) {
  setOpenFailure(reason);
  fail(control_error::kInvalidSerialPort);
}

void ServerOstrel::failLater(int16_t errorCode) {
  const uint32_t tag = pending_->tag;
  // The tag check drops this failure if the transaction has already ended and another has begun.
  QTimer::singleShot(0, this, [this, tag, errorCode] {
    if (pending_ && pending_->tag == tag) fail(errorCode);
  });
}

void ServerOstrel::fail(int16_t errorCode) {
  setErrorCode(errorCode);
  finish(Outcome::CommError);
}

void ServerOstrel::finish(Outcome outcome) {
  watchdog_.stop();
  pending_.reset();
  switch (outcome) {
    case Outcome::ReadDone: emit ReadDone(); break;
    case Outcome::WriteDone: emit WriteDone(); break;
    case Outcome::CommError: emit CommError(); break;
  }
}

void ServerOstrel::Connect(bool) {
  if (link_.connectServer() || pending_) return;  // a waiting transaction reports the failure
  setErrorCode(control_error::kOcxFailure);
  // Deferred so that CommError is not emitted from inside Connect.
  QTimer::singleShot(0, this, [this] { emit CommError(); });
}

void ServerOstrel::Disconnect() {
  watchdog_.stop();
  // Ends any pending transaction with no event, so a late reply finds no pending_ and is ignored.
  pending_.reset();
  link_.release();
}
