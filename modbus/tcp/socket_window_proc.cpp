// MBAPWndProc: the procedure of a Modbus TCP connection's socket window, exported so that the
// window's messages can also be handed to it from outside. And the list of the process's message
// windows, exported so that a program's windows and the library's watches in them meet (a reply
// is then taken on the thread that waits on the program's window).
#include "brennix/brennix.h"
#include "core/connection_lookup.h"
#include "platform/window_watch.h"

extern "C" BRENNIX_EXPORT void* platform_local_windows() { return platform::offerWindowList(); }

int32_t MBAPWndProc(BrennixWindow window, uint32_t message, uint32_t wParam, uint32_t lParam) {
  brennix::Library* library = brennix::Library::get();
  if (library == nullptr || window == 0) return MB_ERR_INVALID_ID;
  for (int32_t id = 1; id <= MB_CONNECTIONS; ++id) {
    if (brennix::findRecord(id) == nullptr) continue;
    brennix::LocalConnection& local = library->local(id);
    if (local.tcp && local.tcp->window() == window) {
      local.tcp->post({message, wParam, lParam});
      return MB_OK;
    }
  }
  return MB_ERR_INVALID_ID;
}
