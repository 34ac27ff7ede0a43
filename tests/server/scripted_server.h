// The server without its window over the scripted library, in private folders, with a live client
// window: for tests of what the server does with its channels' connections.
#pragma once

#include <memory>

#include "fake_library.h"
#include "private_dirs.h"
#include "server/core/server_core.h"

namespace torvex::test {

struct ScriptedServer {
  struct NoEvents : ServerEvents {
    void closeRequested() override {}
    void showRequested() override {}
    void hideRequested() override {}
    void channelChanged(int) override {}
  };

  // A one-register read by the client on `channel`, run to its end: the port is open afterwards.
  void completeRead(int channel) {
    protocol::MessageRecord read{};
    read.header.channel = static_cast<uint16_t>(channel);
    read.header.code = protocol::code::kRead;
    read.data.node = 1;
    read.data.registerNumber = 40001;
    read.data.count = 1;
    server.channel(channel).enqueue(read, client->handle());
    library.finishTransaction();
    server.channel(channel).onLibraryResponse(0, 0);
  }

  testsupport::PrivateDirs dirs;
  FakeLibrary library;
  NoEvents events;
  std::unique_ptr<protocol::SharedRegion> region = protocol::SharedRegion::open();
  std::unique_ptr<platform::MessageWindow> client = platform::MessageWindow::create();
  ServerCore server{*region, library, 1, events};
};

}  // namespace torvex::test
