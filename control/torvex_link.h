// The tool's connection to the torvex server, shared by the two link controls: the client with its
// reply window watched by the event loop, the start of a server when none runs, a tag in every
// message to pair replies with requests, and which COM channels are open on the running server
// with the settings Serial1 last gave them.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "server/client/torvex_client.h"

class TorvexLink : public QObject {
  Q_OBJECT

 public:
  using MessageRecord = torvex::protocol::MessageRecord;
  using Status = torvex::client::Status;

  static constexpr int kStartWaitMs = 5000;
  static constexpr int kDefaultTimeoutMs = 1000;

  explicit TorvexLink(QObject* parent = nullptr);
  ~TorvexLink() override;

  // The server program started when none runs: "torvex" beside this program unless set.
  QString serverProgram;
  // How long connectServer() waits for a started server to come up.
  int startWaitMs = kStartWaitMs;

  // Finds the live server, or starts serverProgram --hidden and waits for it up to startWaitMs
  // while the event loop keeps running. Then sends the remembered opens. False when no server
  // could be reached.
  bool connectServer();
  bool connecting() const { return connecting_; }
  // Why the last connectServer() reached no server ("the runtime folder ...", "/usr/bin/torvex is
  // missing", "it ended at once", ...); empty after one that succeeded.
  const QString& connectFailure() const { return connectFailure_; }
  // Finds a live server without starting one; false when none runs.
  bool attachRunningServer();
  // Asks the server to close its COM1..COM9 ports (a hang-up on each serial channel) so that
  // another opener can have them; a channel opens its port again for its next transaction.
  void releaseSerialPorts();
  // Releases the client: no replies arrive and nothing can be sent until connectServer().
  void release();
  bool hasClient() const { return client_ != nullptr; }
  // True while the client is held and a live server window is in the region.
  bool hasLiveServer() const;
  // Starts the server program without waiting, at most once per startWaitMs; for a server that
  // went away while the tool runs.
  void restartServer();

  // A tag not used before; it goes into the reserved word of a message and comes back in its
  // reply.
  uint32_t nextTag() { return ++lastTag_; }
  static uint32_t tagOf(const MessageRecord& message);
  // Writes `tag` into `message` and sends it to the server with this client's window for the
  // reply.
  Status send(MessageRecord& message, uint32_t tag);

  // Remembers the open request of its channel and sends it when a server is reached (now, or at
  // the next connectServer()).
  void requestOpen(const MessageRecord& openRecord);
  // True when settings are remembered for `port` and the channel is not open (or being opened)
  // with them on the running server.
  bool needsOpen(int port) const;
  // Sends the remembered open request of `port` again.
  Status sendOpen(int port);
  // Reply time-out of the channel as last opened (kDefaultTimeoutMs when never opened).
  int timeoutMsFor(int port) const;
  // Why the server could not open `port` at its last open request ("" when it did or said
  // nothing).
  QString openFailure(int port) const;

 signals:
  // A reply to a transaction (every reply except those to open requests).
  void replyReceived(const torvex::protocol::MessageRecord& reply);
  // The server answered an open request of `port`.
  void openReplied(int port, bool opened);
  // connectServer() has ended.
  void connectFinished(bool connected);

 private:
  enum class OpenState { NotOpen, Opening, Open, Failed };
  struct Channel {
    std::optional<MessageRecord> openRequest;
    OpenState state = OpenState::NotOpen;
    platform::WindowHandle server = 0;  // server the state belongs to
    uint32_t openTag = 0;
    QString openFailure;
  };

  bool openClient();
  bool launchServer();
  bool waitForServer();
  bool launchedServerEnded() const;
  void sendRemembered();
  void readReplies();
  bool takeOpenReply(const MessageRecord& reply);
  Channel* channel(int port);
  const Channel* channel(int port) const;

  std::unique_ptr<torvex::client::TorvexClient> client_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::array<Channel, torvex::protocol::kLastSerialChannel + 1> channels_{};
  QElapsedTimer lastLaunch_;
  uint32_t lastTag_ = 0;
  bool connecting_ = false;
  QString connectFailure_;
  qint64 launchedPid_ = 0;  // the server last started, to tell an early end from a slow start
};
