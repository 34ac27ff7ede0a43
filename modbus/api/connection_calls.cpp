// Exported calls that manage a connection as a whole: revision, close, notification target.
#include "brennix/brennix.h"
#include "core/connection_lookup.h"

using brennix::ConnectionRecord;
using brennix::findRecord;
using brennix::Library;

uint16_t Get_Modbus_DLL_Revision(void) { return 0x0504; }

// Library::get() can give null; that, and a close that fails, both report an invalid id.
int32_t CloseConnection(int32_t id) {
  Library* library = Library::get();
  if (library == nullptr || !library->close(id)) return MB_ERR_INVALID_ID;
  return MB_OK;
}

int32_t HookRspNotification(int32_t id, BrennixWindow window, uint32_t message,
                            uint32_t userValue) {
  ConnectionRecord* record = findRecord(id);
  if (record == nullptr) return MB_ERR_INVALID_ID;
  record->userValue = userValue;
  // The message is stored before the window, both with release, so a reader that acquire-loads the
  // new window also sees the new message.
  record->responseMessage.store(message, std::memory_order_release);
  record->notifyWindow.store(window, std::memory_order_release);
  brennix::LocalConnection& local = Library::get()->local(id);
  // Both the TCP transport, when there is one, and the handoff are told to serve the new window.
  if (local.tcp) local.tcp->serveFor(window);
  local.handoff.serveFor(window);
  return MB_OK;
}
