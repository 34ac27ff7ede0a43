// The server's side of the shared-region protocol with real slots, locks and message windows,
// and a scripted library: slot handling, refusals, commands, dropped replies, dead clients, the
// slots they leave behind, and clients that know nothing of our holder record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_library.h"
#include "platform/named_lock.h"
#include "platform/shared_memory.h"
#include "private_dirs.h"
#include "server/client/torvex_client.h"
#include "server/core/server_core.h"

namespace torvex {
namespace {

namespace code = protocol::code;
using client::Status;
using client::TorvexClient;
using protocol::MessageRecord;

class RecordingEvents : public ServerEvents {
 public:
  std::vector<std::string> events;
  void closeRequested() override { events.push_back("close"); }
  void showRequested() override { events.push_back("show"); }
  void hideRequested() override { events.push_back("hide"); }
  void channelChanged(int) override {}
};

MessageRecord message(uint16_t channel, uint16_t requestCode, uint32_t registerNumber = 40001) {
  MessageRecord m;
  for (size_t i = 0; i < sizeof m.bytes; ++i) m.bytes[i] = static_cast<uint8_t>(i ^ 0x5A);
  m.header.channel = channel;
  m.header.code = requestCode;
  m.data.node = 1;
  m.data.registerNumber = registerNumber;
  m.data.count = 1;
  return m;
}

// A client written from the message protocol alone: it maps the region and the lock itself,
// takes a slot under the lock by writing 1 into its flag, writes the record, posts, waits for the
// reply and frees the reply's slot. It never touches anything beyond the region.
class ProtocolClient {
 public:
  ProtocolClient() {
    bool created = false;
    memory_ = platform::SharedMemory::openOrCreate(protocol::kRegionName, sizeof(protocol::Region),
                                                   created);
    region_ = memory_ ? static_cast<protocol::Region*>(memory_->data()) : nullptr;
  }
  bool valid() const { return lock_ && region_ && window_; }
  platform::WindowHandle window() const { return window_->handle(); }

  std::optional<uint32_t> take() {
    platform::NamedLockGuard guard(*lock_);
    for (uint32_t i = 0; i < protocol::kSlotCount; ++i) {
      if (region_->slotInUse[i] == 0) {
        region_->slotInUse[i] = 1;
        return i;
      }
    }
    return std::nullopt;
  }
  bool holds(uint32_t slot) const { return region_->slotInUse[slot] != 0; }
  bool post(uint32_t slot, const MessageRecord& request) {
    protocol::Slot& target = region_->slotEntries[slot];
    target.notifyWindow = window();
    std::memcpy(target.message.bytes, request.bytes, protocol::kMessageBytes);
    return platform::postMessage(region_->serverWindow, platform::WM_USER, slot, 0);
  }
  // The slot of the next reply, its message copied out; the slot stays taken until free().
  std::optional<uint32_t> receive(MessageRecord& reply) {
    const auto message = window_->get(5000);
    if (!message || message->message != platform::WM_USER || message->wParam >= protocol::kSlotCount) {
      return std::nullopt;
    }
    std::memcpy(reply.bytes, region_->slotEntries[message->wParam].message.bytes,
                protocol::kMessageBytes);
    return message->wParam;
  }
  void free(uint32_t slot) { region_->slotInUse[slot] = 0; }

 private:
  std::unique_ptr<platform::NamedLock> lock_ = platform::NamedLock::open(protocol::kLockName);
  std::unique_ptr<platform::SharedMemory> memory_;
  protocol::Region* region_ = nullptr;
  std::unique_ptr<platform::MessageWindow> window_ = platform::MessageWindow::create();
};

class ClientServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(region && serverWindow);
    ASSERT_TRUE(claimServerWindow(*region, serverWindow->handle()));
    core = std::make_unique<ServerCore>(*region, library, serverWindow->handle(), events);
    client = TorvexClient::open();
    ASSERT_TRUE(client);
  }

  // Handles what waits for the server window, as its event loop would.
  void pump() {
    while (const auto m = serverWindow->tryGet()) core->handleMessage(*m);
  }

  // The library ends the transaction of `channel` and notifies the server.
  void libraryNotifies(int channel) {
    library.finishTransaction();
    ASSERT_TRUE(platform::postMessage(serverWindow->handle(), kResponseMessageBase + channel, 0, 0));
    pump();
  }

  size_t slotsTaken() {
    size_t taken = 0;
    for (uint32_t i = 0; i < protocol::kSlotCount; ++i) taken += region->isTaken(i) ? 1 : 0;
    return taken;
  }

  std::vector<uint8_t> regionBytes() {
    return {region->bytes(), region->bytes() + sizeof(protocol::Region)};
  }

  testsupport::PrivateDirs dirs;
  std::unique_ptr<protocol::SharedRegion> region = protocol::SharedRegion::open();
  std::unique_ptr<platform::MessageWindow> serverWindow = platform::MessageWindow::create();
  test::FakeLibrary library;
  RecordingEvents events;
  std::unique_ptr<ServerCore> core;
  std::unique_ptr<TorvexClient> client;
};

TEST_F(ClientServiceTest, ChannelElevenIsRefusedInItsOwnSlot) {
  const MessageRecord sent = message(11, code::kRead);
  ASSERT_EQ(client->send(sent), Status::Ok);  // takes slot 0 of a fresh region
  pump();
  EXPECT_TRUE(library.calls.empty());
  EXPECT_TRUE(region->isTaken(0));  // the client frees it
  EXPECT_EQ(region->slot(0).message.header.code, code::kBadChannel);

  MessageRecord reply;
  ASSERT_EQ(client->receive(reply, 5000), Status::Ok);
  MessageRecord expected = sent;
  expected.header.code = code::kBadChannel;
  EXPECT_EQ(std::memcmp(reply.bytes, expected.bytes, sizeof reply.bytes), 0);
  EXPECT_EQ(slotsTaken(), 0u);
}

TEST_F(ClientServiceTest, RequestSlotIsFreedAndTheReplyComesInAFreshSlot) {
  ASSERT_EQ(client->send(message(1, code::kRead)), Status::Ok);
  pump();
  EXPECT_EQ(slotsTaken(), 0u);
  EXPECT_EQ(library.count("poll"), 1u);
  libraryNotifies(1);
  EXPECT_EQ(slotsTaken(), 1u);
  MessageRecord reply;
  ASSERT_EQ(client->receive(reply, 5000), Status::Ok);
  EXPECT_EQ(reply.header.code, code::kReadDone);
  EXPECT_EQ(slotsTaken(), 0u);
}

TEST_F(ClientServiceTest, SlotNumbersOutOfRangeAndFreeSlotsAreIgnored) {
  // A request written into slot 3 without taking it.
  region->slot(3).notifyWindow = client->window();
  std::memcpy(region->slot(3).message.bytes, message(1, code::kRead).bytes, 512);
  const auto before = regionBytes();
  for (uint32_t slot : {64u, 65u, 1000u, 0xFFFFFFFFu, 3u}) {
    ASSERT_TRUE(platform::postMessage(serverWindow->handle(), platform::WM_USER, slot, 0));
  }
  pump();
  EXPECT_TRUE(library.calls.empty());
  EXPECT_EQ(regionBytes(), before);
}

TEST_F(ClientServiceTest, ReplyToAClientWindowThatIsGoneFreesItsSlot) {
  auto shortLived = platform::MessageWindow::create();
  ASSERT_EQ(client->send(message(1, code::kRead), shortLived->handle()), Status::Ok);
  pump();
  shortLived.reset();
  libraryNotifies(1);
  EXPECT_EQ(slotsTaken(), 0u);

  // The same for a refusal in the request's own slot.
  auto gone = platform::MessageWindow::create();
  const platform::WindowHandle goneHandle = gone->handle();
  gone.reset();
  ASSERT_EQ(client->send(message(12, code::kRead), goneHandle), Status::Ok);
  pump();
  EXPECT_EQ(slotsTaken(), 0u);
}

// The server's own window named for the reply: a refusal posted there would come back as a
// request, be refused again and go round forever; an answer would be taken for a request.
TEST_F(ClientServiceTest, ARecordNamingTheServerForItsReplyIsDropped) {
  for (uint16_t channel : {uint16_t{12}, uint16_t{1}}) {
    ASSERT_EQ(client->send(message(channel, code::kRead), serverWindow->handle()), Status::Ok);
  }
  for (int handled = 0; handled < 100; ++handled) {
    const auto m = serverWindow->tryGet();
    if (!m) break;
    core->handleMessage(*m);
  }
  EXPECT_FALSE(serverWindow->tryGet().has_value());
  EXPECT_TRUE(library.calls.empty());
  EXPECT_EQ(slotsTaken(), 0u);
}

TEST_F(ClientServiceTest, WithAllSlotsTakenTheReplyIsDroppedAndTheChannelGoesOn) {
  ASSERT_EQ(client->send(message(1, code::kRead, 40001)), Status::Ok);
  ASSERT_EQ(client->send(message(1, code::kRead, 40002)), Status::Ok);
  pump();
  std::vector<uint32_t> hogged;
  while (const auto slot = region->takeSlot()) hogged.push_back(*slot);
  ASSERT_EQ(hogged.size(), protocol::kSlotCount);

  libraryNotifies(1);  // the first reply finds no slot
  EXPECT_EQ(library.count("poll"), 2u);
  EXPECT_EQ(library.lastRequest.startRegister, 2);

  for (uint32_t slot : hogged) region->freeSlot(slot);
  libraryNotifies(1);
  MessageRecord reply;
  ASSERT_EQ(client->receive(reply, 5000), Status::Ok);
  EXPECT_EQ(reply.data.registerNumber, 40002u);
  EXPECT_EQ(client->receive(reply, 0), Status::TimedOut);
  EXPECT_EQ(slotsTaken(), 0u);
}

TEST_F(ClientServiceTest, CommandsReachTheWindowAndFreeTheirSlots) {
  for (uint16_t command : {code::kHideServer, code::kShowServer, code::kCloseServer}) {
    ASSERT_EQ(client->send(message(0, command)), Status::Ok);
  }
  pump();
  EXPECT_EQ(events.events, (std::vector<std::string>{"hide", "show", "close"}));
  EXPECT_EQ(slotsTaken(), 0u);
  EXPECT_TRUE(library.calls.empty());
}

TEST_F(ClientServiceTest, LibraryNotificationsReachTheirChannels) {
  for (uint32_t m = kResponseMessageBase; m < kResponseMessageBase + 11; ++m) {
    platform::postMessage(serverWindow->handle(), m, 0, 0);
  }
  platform::postMessage(serverWindow->handle(), kResponseMessageBase + 11, 0, 0);
  platform::postMessage(serverWindow->handle(), kConnectionMessage, 2, 0);
  pump();
  for (int channel = 0; channel < 11; ++channel) {
    EXPECT_EQ(core->channel(channel).receivedCount(), 1u) << channel;
  }
}

TEST_F(ClientServiceTest, ServerWindowIsClaimedOnlyFromADeadServer) {
  auto other = platform::MessageWindow::create();
  const auto before = regionBytes();
  EXPECT_FALSE(claimServerWindow(*region, other->handle()));
  EXPECT_EQ(regionBytes(), before);
  EXPECT_TRUE(claimServerWindow(*region, serverWindow->handle()));  // itself

  const platform::WindowHandle first = serverWindow->handle();
  serverWindow.reset();  // the first server is gone, its handle stays behind
  EXPECT_TRUE(claimServerWindow(*region, other->handle()));
  EXPECT_EQ(region->serverWindow(), other->handle());
  releaseServerWindow(*region, first);  // not the holder: no change
  EXPECT_EQ(region->serverWindow(), other->handle());
  releaseServerWindow(*region, other->handle());
  EXPECT_EQ(region->serverWindow(), 0u);
}

// Slots whose holder died are given back at the second sweep that finds it gone: a client killed
// with a slot it took and never posted, or with a reply it never collected, and a request posted
// to a server that died before reading it. A live client's waiting reply and a slot of unknown
// holder stay taken.
TEST_F(ClientServiceTest, SlotsOfDeadHoldersAreReclaimedAtTheSecondSweep) {
  auto rogue = TorvexClient::open();
  ASSERT_TRUE(rogue);
  ASSERT_TRUE(rogue->region().takeSlot(rogue->window()));  // never posted
  ASSERT_EQ(rogue->send(message(1, code::kRead)), Status::Ok);
  pump();
  libraryNotifies(1);  // the rogue's reply waits in a slot

  auto oldServer = platform::MessageWindow::create();
  releaseServerWindow(*region, serverWindow->handle());
  ASSERT_TRUE(claimServerWindow(*region, oldServer->handle()));
  ASSERT_EQ(client->send(message(1, code::kRead)), Status::Ok);  // never read
  oldServer.reset();
  ASSERT_TRUE(claimServerWindow(*region, serverWindow->handle()));

  ASSERT_EQ(client->send(message(1, code::kRead)), Status::Ok);
  pump();
  libraryNotifies(1);  // the live client's reply waits in a slot
  ASSERT_TRUE(region->takeSlot());  // holder unknown
  ASSERT_EQ(slotsTaken(), 5u);

  rogue.reset();
  EXPECT_EQ(core->reclaimDeadSlots(), 0);
  EXPECT_EQ(slotsTaken(), 5u);
  EXPECT_EQ(core->reclaimDeadSlots(), 3);
  EXPECT_EQ(slotsTaken(), 2u);
  EXPECT_EQ(core->reclaimDeadSlots(), 0);

  MessageRecord reply;
  ASSERT_EQ(client->receive(reply, 5000), Status::Ok);
  EXPECT_EQ(reply.header.code, code::kReadDone);
  EXPECT_EQ(slotsTaken(), 1u);
}

// A slot that changes hands between two sweeps is judged afresh: the second sweep sees a live
// holder and leaves it.
TEST_F(ClientServiceTest, ASlotReusedBetweenSweepsIsKept) {
  auto rogue = TorvexClient::open();
  ASSERT_TRUE(rogue);
  const auto slot = rogue->region().takeSlot(rogue->window());
  ASSERT_TRUE(slot);
  rogue.reset();
  EXPECT_EQ(core->reclaimDeadSlots(), 0);
  ASSERT_TRUE(region->postSlot(*slot, client->window()));
  EXPECT_EQ(core->reclaimDeadSlots(), 0);
  EXPECT_EQ(core->reclaimDeadSlots(), 0);
  EXPECT_TRUE(region->isTaken(*slot));
}

// Clients that follow the protocol without our holder record, beside our own clients and a rogue
// that dies holding slots: the rogue's slots come back, the others' slots are never freed under
// them, whoever held the slot before, and in the end no slot is left taken.
TEST_F(ClientServiceTest, SlotsOfClientsThatKeepNoHolderRecordAreNeverFreedUnderThem) {
  auto rogue = TorvexClient::open();
  ASSERT_TRUE(rogue);
  ASSERT_TRUE(rogue->region().takeSlot(rogue->window()));  // slot 0, never posted
  ASSERT_EQ(rogue->send(message(1, code::kRead)), Status::Ok);
  pump();
  libraryNotifies(1);  // the rogue's reply waits in slot 1
  ASSERT_EQ(slotsTaken(), 2u);
  rogue.reset();
  core->reclaimDeadSlots();
  EXPECT_EQ(core->reclaimDeadSlots(), 2);
  ASSERT_EQ(slotsTaken(), 0u);

  // The first protocol client takes slot 0, last held by the dead rogue, and keeps it over many
  // sweeps before it posts.
  auto first = std::make_unique<ProtocolClient>();
  ASSERT_TRUE(first->valid());
  const auto held = first->take();
  ASSERT_EQ(held, 0u);
  for (int sweep = 0; sweep < 4; ++sweep) EXPECT_EQ(core->reclaimDeadSlots(), 0);
  EXPECT_TRUE(first->holds(*held));

  // Our own client works beside it meanwhile.
  ASSERT_EQ(client->send(message(1, code::kRead, 40002)), Status::Ok);
  ASSERT_TRUE(first->post(*held, message(1, code::kRead, 40003)));
  pump();
  libraryNotifies(1);
  libraryNotifies(1);
  MessageRecord ours;
  ASSERT_EQ(client->receive(ours, 5000), Status::Ok);
  EXPECT_EQ(ours.data.registerNumber, 40002u);

  MessageRecord reply;
  const auto replySlot = first->receive(reply);
  ASSERT_TRUE(replySlot);
  EXPECT_EQ(reply.header.code, code::kReadDone);
  EXPECT_EQ(reply.data.registerNumber, 40003u);
  for (int sweep = 0; sweep < 3; ++sweep) EXPECT_EQ(core->reclaimDeadSlots(), 0);
  first->free(*replySlot);

  // The first client ends; a second one takes slots up to the one whose last receiver was the
  // first, now gone, and holds them.
  first.reset();
  ProtocolClient second;
  ASSERT_TRUE(second.valid());
  std::vector<uint32_t> held2;
  while (held2.empty() || held2.back() != *replySlot) {
    const auto next = second.take();
    ASSERT_TRUE(next);
    held2.push_back(*next);
  }
  for (int sweep = 0; sweep < 4; ++sweep) EXPECT_EQ(core->reclaimDeadSlots(), 0);
  for (uint32_t slot : held2) {
    EXPECT_TRUE(second.holds(slot));
    second.free(slot);
  }
  EXPECT_EQ(slotsTaken(), 0u);
}

// A killed script's deep queue is dropped request by request as it comes up: the next client's
// read starts as soon as the transaction in flight has ended.
TEST_F(ClientServiceTest, QueuedRequestsOfADeadClientAreDroppedBeforeTheyStart) {
  auto script = TorvexClient::open();
  ASSERT_TRUE(script);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(script->send(message(1, code::kRead)), Status::Ok);
    pump();
  }
  const CModbusChannel& com1 = core->channel(1);
  ASSERT_EQ(com1.queued(), 200u);
  script.reset();
  ASSERT_EQ(client->send(message(1, code::kRead, 40002)), Status::Ok);
  pump();
  ASSERT_EQ(com1.queued(), 201u);
  const uint32_t sentBefore = com1.sentCount();

  libraryNotifies(1);  // the dead client's transaction in flight ends
  EXPECT_EQ(com1.sentCount(), sentBefore + 1);
  EXPECT_EQ(com1.queued(), 1u);  // the live client's read is the one in flight
  libraryNotifies(1);
  MessageRecord reply;
  ASSERT_EQ(client->receive(reply, 5000), Status::Ok);
  EXPECT_EQ(reply.header.code, code::kReadDone);
  EXPECT_EQ(reply.data.registerNumber, 40002u);
  EXPECT_EQ(com1.queued(), 0u);
  EXPECT_EQ(slotsTaken(), 0u);
}

TEST_F(ClientServiceTest, ClientSeesNoServerOnceItsWindowIsGone) {
  serverWindow.reset();
  EXPECT_EQ(client->send(message(1, code::kRead)), Status::NoServer);
  EXPECT_EQ(slotsTaken(), 0u);
}

}  // namespace
}  // namespace torvex
