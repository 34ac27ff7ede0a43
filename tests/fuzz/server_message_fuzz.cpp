// What the server does with message records another process wrote into the shared region, and
// with the notifications around them: the real ServerCore and channels over real slots, lock and
// message windows, with a scripted library in place of libbrennix. Replies go to a client window
// whose messages are checked and whose slots are given back, as a client would.
// Input: a sequence of operations, each a selector byte and its operands (see below).
#include <algorithm>
#include <cstring>
#include <memory>

#include "fake_library.h"
#include "fuzz_input.h"
#include "server/core/server_core.h"
#include "temp_folder.h"

namespace {

using namespace torvex;
namespace code = protocol::code;

class IgnoredEvents : public ServerEvents {
 public:
  void closeRequested() override {}
  void showRequested() override {}
  void hideRequested() override {}
  void channelChanged(int) override {}
};

// Messages one operation may set off between the server and its own window before it counts as
// a hang (a handful are normal).
constexpr int kMessageBound = 1000;

// Result codes the library gives, and a few it does not.
constexpr int32_t kResults[] = {MB_OK, MB_ERR_BUSY, MB_ERR_INVALID_ID, MB_ERR_TIMEOUT,
                                MB_ERR_COUNT, 258, 259, 261, 265, 267, -1, 0x7FFF};

struct World {
  World() {
    fuzz::tempFolder();  // the private runtime folder first
    region = protocol::SharedRegion::open();
    server = platform::MessageWindow::create();
    client = platform::MessageWindow::create();
    if (!region || !server || !client) std::abort();
  }
  std::unique_ptr<protocol::SharedRegion> region;
  std::unique_ptr<platform::MessageWindow> server;
  std::unique_ptr<platform::MessageWindow> client;
};

World& world() {
  static World w;
  return w;
}

// The server's event loop for what has reached its own window.
void pumpServer(World& w, ServerCore& core) {
  for (int n = 0; const auto m = w.server->tryGet(); ++n) {
    FUZZ_CHECK(n < kMessageBound);
    core.handleMessage(*m);
  }
}

// The client takes every reply: each names a slot the server has filled for it.
void drainClient(World& w) {
  while (const auto m = w.client->tryGet()) {
    FUZZ_CHECK(m->message == platform::WM_USER && protocol::isValidSlot(m->wParam));
    FUZZ_CHECK(w.region->isTaken(m->wParam));
    w.region->freeSlot(m->wParam);
  }
}

platform::WindowHandle notifyWindow(World& w, uint8_t choice, fuzz::Input& in) {
  switch (choice % 4) {
    case 0:
    case 1: return w.client->handle();
    case 2: return w.server->handle();
    default: return in.dword();  // a window that is gone or never was
  }
}

// A client writes a record into a slot it took and posts its number to the server.
void clientRecord(World& w, ServerCore& core, fuzz::Input& in) {
  const uint8_t how = in.byte();
  const platform::WindowHandle window = notifyWindow(w, how, in);
  const auto record = in.take(protocol::kMessageBytes);
  const auto slot = w.region->takeSlot();
  if (!slot) return;
  protocol::Slot& entry = w.region->slot(*slot);
  entry.notifyWindow = window;
  std::memset(entry.message.bytes, 0, protocol::kMessageBytes);
  std::memcpy(entry.message.bytes, record.data(), record.size());
  core.handleMessage({platform::WM_USER, *slot, 0});
}

void scriptLibrary(test::FakeLibrary& library, fuzz::Input& in) {
  const uint8_t flags = in.byte();
  library.connectFails = (flags & 1) != 0;
  library.startResult = kResults[in.byte() % std::size(kResults)];
  library.responseResult = kResults[in.byte() % std::size(kResults)];
  library.lineDevices = (flags >> 1) & 3;
  library.dialResult = (flags & 8) != 0 ? -1 : 1 + in.byte() % MB_CONNECTIONS;
  const auto answer = in.take(in.word() % 1200);
  library.transparentAnswer.assign(answer.begin(), answer.end());
  for (uint16_t& value : library.responseValues) value = in.word();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  fuzz::Input in(data, size);
  test::FakeLibrary library;
  IgnoredEvents events;
  {
    ServerCore core(*w.region, library, w.server->handle(), events);
    while (!in.empty()) {
      switch (in.byte() % 6) {
        case 0: clientRecord(w, core, in); break;
        case 1: core.handleMessage({platform::WM_USER, in.dword(), 0}); break;  // any slot number
        case 2: {  // the library ends a transaction (channel 11 is none)
          library.finishTransaction();
          const uint32_t channel = in.byte() % (protocol::kChannelCount + 1);
          core.handleMessage({kResponseMessageBase + channel, in.word(), in.word()});
          break;
        }
        case 3: {  // a modem call or TCP connection event
          const uint32_t state = in.byte() % 6;
          const uint32_t connection = in.byte() % (MB_CONNECTIONS + 2);
          core.handleMessage({kConnectionMessage, state, connection});
          break;
        }
        case 4: scriptLibrary(library, in); break;
        default: {  // the settings dialog reconnects a channel
          core.channel(in.byte() % protocol::kChannelCount).reconnectWithNewSettings();
          break;
        }
      }
      pumpServer(w, core);
      drainClient(w);
    }
  }
  drainClient(w);
  // Slots still taken belong to nobody now; the next input starts with all of them free.
  for (uint32_t slot = 0; slot < protocol::kSlotCount; ++slot) {
    if (w.region->isTaken(slot)) w.region->freeSlot(slot);
  }
  while (w.server->tryGet()) {
  }
  return 0;
}
