#include "server/core/modbus_channel.h"

#include <algorithm>
#include <string>
#include <cstring>
#include <span>
#include <vector>

#include "server/core/framing.h"
#include "server/core/function_codes.h"
#include "server/core/open_request.h"
#include "server/protocol/message_access.h"

namespace torvex {

namespace code = protocol::code;
using protocol::MessageRecord;

namespace {

constexpr int32_t kNoConnection = -1;
constexpr int32_t kTcpTimeoutMs = 2000;
constexpr int32_t kMaxLineDevices = 64;
constexpr uint16_t kTransparentReplyBytes = 100;

// The failure reply for each request kind that reaches the library.
uint16_t failureCode(uint16_t requestCode) {
  switch (requestCode) {
    case code::kRead: return code::kReadFailed;
    case code::kWrite: return code::kWriteFailed;
    case code::kTransparent: return code::kTransparentFailed;
    default: return code::kFramedFailed;
  }
}

bool isTerminated(const char (&text)[protocol::kPhoneNumberBytes]) {
  return std::memchr(text, '\0', sizeof text) != nullptr;
}

}  // namespace

CModbusChannel::CModbusChannel(int number, ModbusLibrary& library, ChannelHost& host)
    : number_(number),
      isTcp_(number == protocol::kTcpChannel),
      library_(library),
      host_(host) {
  setConfig(defaultChannelConfig());
}

CModbusChannel::~CModbusChannel() { hangUp(); }

ChannelConfig CModbusChannel::config() const {
  return ChannelConfig{settings_, isRtu_ ? 1 : 0, timeoutMs_};
}

void CModbusChannel::setConfig(const ChannelConfig& config) {
  settings_ = config.serial;
  isRtu_ = config.isRtu != 0;
  timeoutMs_ = config.timeoutMs;
}

void CModbusChannel::enqueue(const MessageRecord& message, platform::WindowHandle client) {
  auto entry = std::make_unique<CQueuedRequest>();
  entry->clientWindow = client;
  entry->message = message;
  queue_.push_back(std::move(entry));
  startQueued();
}

// A request whose client has died is dropped before it starts: nobody waits for its reply, and a
// killed script's deep queue must not hold the channel for everyone else.
void CModbusChannel::startQueued() {
  while (!inFlight_ && !queue_.empty()) {
    if (host_.clientAlive(queue_.front()->clientWindow)) {
      startNext();
    } else {
      queue_.pop_front();
    }
  }
}

void CModbusChannel::startNext() {
  CQueuedRequest& head = *queue_.front();
  inFlight_ = true;
  lastUse_ = Clock::now();
  switch (head.message.header.code) {
    case code::kOpen:
      openChannel(head);
      inFlight_ = false;
      break;
    case code::kRead: startRead(head); break;
    case code::kWrite: startWrite(head); break;
    case code::kTransparent: startTransparent(head); break;
    case code::kFramed: startFramed(head); break;
    case code::kHangUp:
      hangUp();
      inFlight_ = false;
      break;
    default: inFlight_ = false; break;  // unknown request: discarded without a reply
  }
  if (inFlight_) {
    ++sentCount_;
    changed();
  } else {
    queue_.pop_front();
  }
}

void CModbusChannel::openChannel(CQueuedRequest& entry) {
  if (number_ == protocol::kModemChannel) {
    dialModem(entry);
    return;
  }
  dropConnection();
  setConfig(configFromOpenRequest(entry.message.open));
  openConnection();
  if (handle_ != kNoConnection) {
    entry.message.header.code = code::kOpened;
  } else {
    entry.message.header.code = code::kOpenFailed;
    protocol::setOpenFailure(entry.message, openFailure_);
  }
  reply(entry);
}

void CModbusChannel::dialModem(CQueuedRequest& entry) {
  const protocol::OpenRequest& open = entry.message.open;
  const int32_t devices = library_.numberOfLineDevices();
  if (devices <= 0 || pendingDial_ || !isTerminated(open.phoneNumber)) {
    entry.message.header.code = code::kOpenFailed;
    reply(entry);
    return;
  }
  char name[64];
  for (int32_t device = 0; device < std::min(devices, kMaxLineDevices); ++device) {
    library_.getLineDeviceName(device, name, sizeof name);
  }
  DialRequest request{};
  std::memcpy(request.phoneNumber, open.phoneNumber, std::strlen(open.phoneNumber));
  request.window = host_.mainWindow();
  request.connectionMessage = kConnectionMessage;
  request.framing = open.protocol;
  request.timeoutMs = open.timeoutMs;
  dialId_ = library_.dialCall(0, request);
  if (dialId_ < 0) {
    dialId_ = kNoConnection;
    entry.message.header.code = code::kOpenFailed;
    reply(entry);
    return;
  }
  pendingDial_ = std::make_unique<CQueuedRequest>(entry);
}

void CModbusChannel::onCallState(uint32_t state, uint32_t connection) {
  const auto id = static_cast<int32_t>(connection);
  if (isTcp_) {
    // The device closed the connection: the next request connects again.
    if (state == MB_EVENT_TCP_CLOSED && id == handle_) dropAndFailInFlight();
    return;
  }
  if (number_ == protocol::kModemChannel) onModemEvent(state, id);
}

// Events name the call's connection; those of an earlier call (hung up here, its end announced
// late) must not be taken for the present one's.
void CModbusChannel::onModemEvent(uint32_t state, int32_t connection) {
  if (connection < 1 || connection > MB_CONNECTIONS) return;
  uint8_t& unannounced = unannouncedEnds_[static_cast<size_t>(connection)];
  if (unannounced > 0) {
    if (state == MB_EVENT_CALL_ENDED) --unannounced;
    return;
  }
  if (!pendingDial_ || connection != dialId_) return;
  if (state == MB_EVENT_CALL_CONNECTED) {
    handle_ = connection;
    library_.hookRspNotification(handle_, host_.mainWindow(), kResponseMessageBase + number_, 0);
    pendingDial_->message.header.code = code::kCallConnected;
    reply(*pendingDial_);
  } else if (state == MB_EVENT_CALL_ENDED) {
    // The library keeps the call's connection until it is closed, also when the call never
    // connected.
    handle_ = dialId_;
    dropAndFailInFlight();
    dialId_ = kNoConnection;
    pendingDial_->message.header.code = code::kCallFailed;
    reply(*pendingDial_);
    pendingDial_.reset();
  }
}

// Ends the modem call, also one still being dialed; no reply. The library announces the call's
// end once (unless it has done so already); that announcement is then not this channel's news.
void CModbusChannel::hangUp() {
  if (dialId_ >= 1 && dialId_ <= MB_CONNECTIONS) {
    ++unannouncedEnds_[static_cast<size_t>(dialId_)];
    if (handle_ != dialId_) library_.closeConnection(dialId_);
  }
  dialId_ = kNoConnection;
  dropConnection();
  pendingDial_.reset();
}

void CModbusChannel::startRead(CQueuedRequest& entry) {
  const protocol::DataRequest& data = entry.message.data;
  if (!ensureConnected(entry)) return;
  const ModbusRequest request =
      modbusRequest(Access::Read, data.node, data.registerNumber, data.count);
  const int32_t result = library_.pollModbus(handle_, request);
  if (result != MB_OK) failAtOnce(entry, result);
}

void CModbusChannel::startWrite(CQueuedRequest& entry) {
  const protocol::DataRequest& data = entry.message.data;
  if (data.count > protocol::kMaxValues) {  // the values would lie past the record
    failAtOnce(entry, MB_ERR_COUNT);
    return;
  }
  if (!ensureConnected(entry)) return;
  const ModbusRequest request =
      modbusRequest(Access::Write, data.node, data.registerNumber, data.count);
  const int32_t result =
      library_.writeModbus(handle_, request, entry.message.bytes + protocol::kValuesOffset);
  if (result != MB_OK) failAtOnce(entry, result);
}

void CModbusChannel::startTransparent(CQueuedRequest& entry) {
  const uint16_t length = entry.message.text.textLength;
  if (length > protocol::kMaxTextBytes) {
    failAtOnce(entry, MB_ERR_COUNT);
    return;
  }
  sendText(entry, entry.message.bytes + protocol::kTextOffset, length);
}

void CModbusChannel::startFramed(CQueuedRequest& entry) {
  const uint16_t length = entry.message.text.textLength;
  if (length > protocol::kMaxTextBytes) {
    failAtOnce(entry, MB_ERR_COUNT);
    return;
  }
  const std::span<const uint8_t> text(entry.message.bytes + protocol::kTextOffset, length);
  std::vector<uint8_t> frame;
  if (isRtu_) {
    auto rtu = rtuFrame(text);
    if (!rtu) {  // longer than the frame buffer holds
      failAtOnce(entry, MB_ERR_COUNT);
      return;
    }
    frame = std::move(*rtu);
  } else {
    frame = asciiFrame(text);
  }
  sendText(entry, frame.data(), frame.size());
}

void CModbusChannel::sendText(CQueuedRequest& entry, const uint8_t* bytes, size_t length) {
  if (!ensureConnected(entry)) return;
  const int32_t result =
      library_.writeTransparentString(handle_, static_cast<uint16_t>(length), bytes);
  if (result != MB_OK) failAtOnce(entry, result);
}

void CModbusChannel::failAtOnce(CQueuedRequest& entry, int32_t result) {
  noteResult(result);
  entry.message.header.result = static_cast<uint16_t>(result);
  entry.message.header.code = failureCode(entry.message.header.code);
  reply(entry);
  inFlight_ = false;
}

void CModbusChannel::onLibraryResponse(uint32_t conversationStart, uint32_t conversationLength) {
  ++receivedCount_;
  recordConversation(conversationStart, conversationLength);
  changed();
  if (queue_.empty() || !inFlight_ || transactionRunning()) return;
  std::unique_ptr<CQueuedRequest> entry = std::move(queue_.front());
  queue_.pop_front();
  collect(*entry);
  inFlight_ = false;
  lastUse_ = Clock::now();
  reply(*entry);
  startQueued();
}

// A notification can still arrive from a connection that was closed while its transaction ran
// (the settings dialog answers such a transaction itself). It must not be taken for the end of
// the transaction now running on the new connection.
bool CModbusChannel::transactionRunning() {
  ModbusRequest header{};
  return library_.modbusResponse(handle_, header, nullptr, 0) == MB_ERR_BUSY;
}

void CModbusChannel::collect(CQueuedRequest& entry) {
  switch (entry.message.header.code) {
    case code::kFramed: collectFramed(entry.message); break;
    case code::kTransparent: collectTransparent(entry.message); break;
    default: collectData(entry.message); break;
  }
}

// Only the values asked for are written into the reply; the rest of the record comes back as
// the client sent it.
void CModbusChannel::collectData(MessageRecord& message) {
  const bool read = message.header.code == code::kRead;
  uint16_t values[MB_DATA_AREA_BYTES / 2] = {};
  ModbusRequest header{};
  const int32_t result = library_.modbusResponse(handle_, header, read ? values : nullptr,
                                                 read ? std::size(values) : 0);
  noteResult(result);
  message.header.result = static_cast<uint16_t>(result);
  if (result == MB_OK) {
    if (read) {
      const size_t count = std::min<size_t>(message.data.count, std::size(values));
      std::memcpy(message.bytes + protocol::kValuesOffset, values, count * sizeof(uint16_t));
    }
    message.header.code = read ? code::kReadDone : code::kWriteDone;
  } else {
    message.header.code = read ? code::kReadFailed : code::kWriteFailed;
  }
}

void CModbusChannel::collectTransparent(MessageRecord& message) {
  uint8_t answer[kTransparentReplyBytes];
  uint16_t length = 0;
  if (noteResult(library_.readTransparentResponse(handle_, length, answer, sizeof answer)) !=
      MB_OK) {
    message.header.code = code::kTransparentFailed;
    return;
  }
  length = std::min<uint16_t>(length, sizeof answer);
  std::memcpy(message.bytes + protocol::kTextOffset, answer, length);
  message.text.replyLength = length;
  message.header.code = code::kTransparentDone;
}

void CModbusChannel::collectFramed(MessageRecord& message) {
  uint8_t answer[kFrameBufferBytes];
  uint16_t length = 0;
  if (noteResult(library_.readTransparentResponse(handle_, length, answer, sizeof answer)) !=
      MB_OK) {
    message.header.code = code::kFramedFailed;
    return;
  }
  std::span<const uint8_t> received(answer, std::min<size_t>(length, sizeof answer));
  std::vector<uint8_t> decoded;
  if (!isRtu_) {
    auto bytes = decodeAsciiAnswer(received);
    if (!bytes) {  // not even an empty frame: no complete answer
      message.header.result = MB_ERR_TIMEOUT;
      message.header.code = code::kFramedFailed;
      return;
    }
    decoded = std::move(*bytes);
    received = decoded;
  }
  // An empty frame decodes to no bytes at all (and no buffer): nothing to copy.
  std::copy(received.begin(), received.end(), message.bytes + protocol::kTextOffset);
  message.text.replyLength = static_cast<uint16_t>(received.size());
  message.header.code = code::kFramedDone;
}

void CModbusChannel::recordConversation(uint32_t start, uint32_t length) {
  if (handle_ == kNoConnection || length == 0) return;
  const int32_t wanted = static_cast<int32_t>(std::min<uint32_t>(length, MB_DEBUG_RING_ENTRIES));
  std::vector<uint16_t> entries(static_cast<size_t>(wanted));
  const int32_t copied = library_.readDebugData(handle_, entries.data(),
                                                static_cast<int32_t>(start), wanted);
  if (copied <= 0) return;
  entries.resize(static_cast<size_t>(std::min(copied, wanted)));
  conversations_.add(std::time(nullptr), entries);
}

// A serial port that cannot be opened ends the request at once: with the port-lost code while
// the port is away since it failed under a connection, else with the library's code for an
// unknown connection (what the library itself would answer) and the reason it did not open.
bool CModbusChannel::ensureConnected(CQueuedRequest& entry) {
  const uint8_t* address = entry.message.header.deviceAddress;
  if (isTcp_ && std::memcmp(address, tcpAddress_, sizeof tcpAddress_) != 0) dropConnection();
  if (handle_ == kNoConnection) {
    std::memcpy(tcpAddress_, address, sizeof tcpAddress_);
    openConnection();
  }
  if (handle_ != kNoConnection || !isSerial()) return true;
  if (portLost_) {
    failAtOnce(entry, MB_ERR_PORT_LOST);
  } else {
    protocol::setOpenFailure(entry.message, openFailure_);
    failAtOnce(entry, MB_ERR_INVALID_ID);
  }
  return false;
}

// A port that failed under its connection (adapter pulled) is closed; the next request opens
// it again once the device is back.
int32_t CModbusChannel::noteResult(int32_t result) {
  if (result == MB_ERR_PORT_LOST && handle_ != kNoConnection) {
    dropConnection();
    portLost_ = true;
  }
  return result;
}

void CModbusChannel::openConnection() {
  const uint32_t responseMessage = kResponseMessageBase + static_cast<uint32_t>(number_);
  int32_t id = kNoConnection;
  if (isTcp_) {
    TcpConnectParams params{};
    params.window = host_.mainWindow();
    params.responseMessage = responseMessage;
    params.connectionMessage = kConnectionMessage;
    params.framing = MB_FRAMING_RTU;
    params.timeoutMs = kTcpTimeoutMs;
    uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, tcpAddress_, sizeof networkOrder);
    id = library_.connectTcp(networkOrder, params);
  } else {
    id = isRtu_ ? library_.connectRtu(number_, timeoutMs_, settings_)
                : library_.connectAscii(number_, timeoutMs_, settings_);
    if (id >= 0) library_.hookRspNotification(id, host_.mainWindow(), responseMessage, 0);
    openFailure_ = id >= 0 ? std::string() : library_.connectFailure(number_);
    if (id >= 0) portLost_ = false;
  }
  handle_ = id >= 0 ? id : kNoConnection;
}

void CModbusChannel::dropConnection() {
  if (handle_ == kNoConnection) return;
  library_.closeConnection(handle_);
  handle_ = kNoConnection;
}

void CModbusChannel::reconnectWithNewSettings() { dropAndFailInFlight(); }

bool CModbusChannel::closeIfIdle(Clock::time_point now, Clock::duration idle) {
  if (!isSerial() || handle_ == kNoConnection || inFlight_ || !queue_.empty()) return false;
  if (now - lastUse_ < idle) return false;
  dropConnection();
  changed();
  return true;
}

void CModbusChannel::dropAndFailInFlight() {
  const bool wasInFlight = inFlight_;
  dropConnection();
  if (!wasInFlight || queue_.empty()) return;
  std::unique_ptr<CQueuedRequest> entry = std::move(queue_.front());
  queue_.pop_front();
  inFlight_ = false;
  failAtOnce(*entry, MB_ERR_INVALID_ID);
  startQueued();
}

void CModbusChannel::resetCounters() {
  sentCount_ = 0;
  receivedCount_ = 0;
  lastTime_ = 0;
  changed();
}

void CModbusChannel::reply(CQueuedRequest& entry) {
  lastClient_ = entry.clientWindow;
  lastTime_ = std::time(nullptr);
  host_.postToClient(entry.message, entry.clientWindow);
  changed();
}

}  // namespace torvex
