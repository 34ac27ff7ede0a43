/*
 * Holds one client of the torvex server and keeps a server reachable: openClient makes the client
 * and watches its descriptor, connectServer finds a live server or launches one and runs the event
 * loop until its window appears, and restartServer relaunches without waiting. Every message
 * carries a tag in its reserved bytes; readReplies drains the client, takes replies whose tag
 * matches a channel's pending open and passes all others on as replyReceived. Each serial channel
 * remembers its last open record and the server window it went to, so opens are sent again to a
 * new server.
 */
#include "control/torvex_link.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/runtime.h"
#include "server/protocol/message_access.h"

namespace {

namespace code = torvex::protocol::code;

constexpr int kServerPollMs = 50;

}  // namespace

TorvexLink::TorvexLink(QObject* parent) : QObject(parent) {}

TorvexLink::~TorvexLink() = default;

bool TorvexLink::openClient() {
  if (client_) return true;
  client_ = torvex::client::TorvexClient::open();
  if (!client_) {
    const std::string problem = platform::runtimeDirProblem();
    connectFailure_ = problem.empty() ? QStringLiteral("the message region or window cannot be made")
                                      : QString::fromStdString(problem);
    return false;
  }
  // The notifier runs readReplies whenever the client's descriptor is readable, so replies reach
  // the event loop without blocking.
  notifier_ = std::make_unique<QSocketNotifier>(client_->fd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &TorvexLink::readReplies);
  return true;
}

bool TorvexLink::hasLiveServer() const { return client_ && client_->serverWindow() != 0; }

bool TorvexLink::attachRunningServer() { return openClient() && hasLiveServer(); }

void TorvexLink::releaseSerialPorts() {
  // Each hang-up gets its own tag; their replies match no open tag and so go out as replyReceived.
  for (uint16_t port = torvex::protocol::kFirstSerialChannel; port <= torvex::protocol::kLastSerialChannel; ++port) {
    MessageRecord message{};
    message.header.channel = port;
    message.header.code = torvex::protocol::code::kHangUp;
    send(message, nextTag());
  }
}

bool TorvexLink::connectServer() {
  // A nested call, as from a handler run inside waitForServer's event loop, returns false at once
  // and emits no connectFinished.
  if (connecting_) return false;
  connecting_ = true;
  connectFailure_.clear();
  const bool connected = openClient() && (hasLiveServer() || (launchServer() && waitForServer()));
  if (connected) connectFailure_.clear();
  connecting_ = false;
  // Sent only after connecting_ is cleared: requestOpen holds back while connecting_ is set, and
  // the remembered opens go out here.
  if (connected) sendRemembered();
  emit connectFinished(connected);
  return connected;
}

bool TorvexLink::launchServer() {
  const QString program = serverProgram.isEmpty()
                              ? QCoreApplication::applicationDirPath() + QStringLiteral("/torvex")
                              : serverProgram;
  const QFileInfo file(program);
  if (!file.exists()) {
    connectFailure_ = QStringLiteral("%1 is missing").arg(program);
    return false;
  }
  if (!file.isFile() || !file.isExecutable()) {
    connectFailure_ = QStringLiteral("%1 is not an executable program").arg(program);
    return false;
  }
  lastLaunch_.start();
  QProcess server;
  server.setProgram(program);
  server.setArguments({QStringLiteral("--hidden")});
  server.setWorkingDirectory(file.absolutePath());
  // The server outlives its client: it must hold none of the client's terminal or pipes, or a
  // script reading the client's output through a pipe would wait until the server ends.
  server.setStandardInputFile(QProcess::nullDevice());
  server.setStandardOutputFile(QProcess::nullDevice());
  server.setStandardErrorFile(QProcess::nullDevice());
  // Reset first so that a failed start leaves no earlier pid for launchedServerEnded to test.
  launchedPid_ = 0;
  if (server.startDetached(&launchedPid_)) return true;
  connectFailure_ = QStringLiteral("%1 could not be started: %2").arg(program, server.errorString());
  return false;
}

// Runs the event loop until the started server's window is in the region or the wait is over.
bool TorvexLink::waitForServer() {
  QEventLoop loop;
  QTimer poll;
  connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
    if (hasLiveServer() || launchedServerEnded()) loop.quit();
  });
  QTimer::singleShot(startWaitMs, &loop, &QEventLoop::quit);
  poll.start(kServerPollMs);
  loop.exec();
  if (hasLiveServer()) return true;
  // With startWaitMs 5000 the second text reads "it did not come up within 5 s".
  connectFailure_ = launchedServerEnded() ? QStringLiteral("it ended at once (run torvex in a terminal to see why)")
                          : QStringLiteral("it did not come up within %1 s").arg(startWaitMs / 1000.0);
  return false;
}

bool TorvexLink::launchedServerEnded() const {
  // Signal 0 only tests for the process; only ESRCH counts as ended, so a pid of 0 or a permission
  // error counts as still running.
  return launchedPid_ > 0 && ::kill(static_cast<pid_t>(launchedPid_), 0) != 0 && errno == ESRCH;
}

void TorvexLink::restartServer() {
  if (!client_ || connecting_ || hasLiveServer()) return;
  // At most one launch per startWaitMs: with 5000, a call 3 s after the last launch does nothing.
  if (lastLaunch_.isValid() && lastLaunch_.elapsed() < startWaitMs) return;
  launchServer();
}

void TorvexLink::release() {
  // The notifier may be the sender of the signal being handled: it goes at the next turn.
  if (notifier_) {
    notifier_->setEnabled(false);
    notifier_.release()->deleteLater();
  }
  client_.reset();
  // Forgetting each channel's state and server window makes needsOpen true for every remembered
  // record, so the next connectServer opens them again; the records themselves stay.
  for (Channel& each : channels_) {
    each.state = OpenState::NotOpen;
    each.server = 0;
    each.openTag = 0;
  }
}

uint32_t TorvexLink::tagOf(const MessageRecord& message) {
  uint32_t tag = 0;
  // The tag sits in the first four bytes of the header's reserved field; nextTag hands out tags
  // from 1, so takeOpenReply treats 0 as no tag.
  std::memcpy(&tag, message.header.reserved, sizeof tag);
  return tag;
}

TorvexLink::Status TorvexLink::send(MessageRecord& message, uint32_t tag) {
  if (!client_) return Status::NoServer;
  std::memcpy(message.header.reserved, &tag, sizeof tag);
  return client_->send(message);
}

TorvexLink::Channel* TorvexLink::channel(int port) {
  if (port < torvex::protocol::kFirstSerialChannel || port > torvex::protocol::kLastSerialChannel) {
    return nullptr;
  }
  // The array has kLastSerialChannel + 1 entries so the port number indexes it directly; entries
  // below kFirstSerialChannel stay unused.
  return &channels_[static_cast<size_t>(port)];
}

const TorvexLink::Channel* TorvexLink::channel(int port) const {
  return const_cast<TorvexLink*>(this)->channel(port);
}

void TorvexLink::requestOpen(const MessageRecord& openRecord) {
  const int port = openRecord.header.channel;
  Channel* target = channel(port);
  if (target == nullptr) return;
  // Replaces any earlier record and marks the channel not open, so needsOpen sends the new
  // settings even to a server that has the old ones open.
  target->openRequest = openRecord;
  target->state = OpenState::NotOpen;
  // While connecting, or with no live server, the record waits for connectServer's sendRemembered.
  if (!connecting_ && hasLiveServer()) sendOpen(port);
}

bool TorvexLink::needsOpen(int port) const {
  const Channel* target = channel(port);
  if (target == nullptr || !target->openRequest) return false;
  const bool current = client_ && target->server == client_->serverWindow();
  const bool underway = target->state == OpenState::Opening || target->state == OpenState::Open;
  // Example: a channel Open on server window A reads as needing an open once a restarted server
  // has window B.
  return !(current && underway);
}

TorvexLink::Status TorvexLink::sendOpen(int port) {
  Channel* target = channel(port);
  if (target == nullptr || !target->openRequest) return Status::Ok;
  MessageRecord message = *target->openRequest;
  target->openTag = nextTag();
  const Status status = send(message, target->openTag);
  target->state = status == Status::Ok ? OpenState::Opening : OpenState::Failed;
  target->server = client_ ? client_->serverWindow() : 0;
  return status;
}

int TorvexLink::timeoutMsFor(int port) const {
  const Channel* target = channel(port);
  if (target == nullptr || !target->openRequest) return kDefaultTimeoutMs;
  return target->openRequest->open.timeoutMs;
}

QString TorvexLink::openFailure(int port) const {
  const Channel* target = channel(port);
  return target != nullptr ? target->openFailure : QString();
}

void TorvexLink::sendRemembered() {
  for (int port = torvex::protocol::kFirstSerialChannel; port <= torvex::protocol::kLastSerialChannel;
       ++port) {
    if (needsOpen(port)) sendOpen(port);
  }
}

void TorvexLink::readReplies() {
  MessageRecord reply;
  // Receives with zero wait until nothing is left, so one notifier activation handles every queued
  // reply; a release from a handler ends the loop through client_.
  while (client_ && client_->receive(reply, 0) == Status::Ok) {
    if (!takeOpenReply(reply)) emit replyReceived(reply);
  }
}

bool TorvexLink::takeOpenReply(const MessageRecord& reply) {
  const uint32_t tag = tagOf(reply);
  if (tag == 0) return false;
  for (int port = torvex::protocol::kFirstSerialChannel; port <= torvex::protocol::kLastSerialChannel;
       ++port) {
    Channel& target = channels_[static_cast<size_t>(port)];
    // Matches the tag of a pending open; openTag is cleared below, so a second reply with the same
    // tag goes on as replyReceived.
    if (target.openTag != tag) continue;
    const bool opened = reply.header.code == code::kOpened;
    target.state = opened ? OpenState::Open : OpenState::Failed;
    target.openTag = 0;
    target.openFailure =
        opened ? QString() : QString::fromStdString(torvex::protocol::openFailure(reply));
    emit openReplied(port, opened);
    return true;
  }
  return false;
}
