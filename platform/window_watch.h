// Work done in place for a message window's owner. A watch is a descriptor that whoever waits on
// a window of this process also waits on: when it turns readable, the thread waiting on the
// window (in get(), or an event loop on fd() that then calls tryGet()) runs the watch before it
// reads the window's messages. A library thread that would wake only to post the window a message
// (a reply has come on a socket) is so spared, and its message is found by the owner at once.
#pragma once

#include "platform/message_window.h"

namespace platform {

class WindowWatch {
 public:
  // The descriptor is readable: do its work, on the thread that waits on the window. False when
  // it is to be watched no more (its peer has gone), so that it cannot keep the window awake.
  virtual bool ready() = 0;
  // The window is being destroyed and the watch has been dropped (on the destroying thread).
  // Must not call back into the window functions below.
  virtual void windowClosed(WindowHandle window) = 0;

 protected:
  ~WindowWatch() = default;
};

// Watches `fd` for readability on `window`, which must be a live window of this process. False
// when it is none (another process's window, a closed one, 0) or the descriptor cannot be added.
bool watchInWindow(WindowHandle window, int fd, WindowWatch& watch);
// Ends that watch. Once this returns, the watch's ready() neither runs nor is called again.
// Nothing happens when the descriptor is not watched there. Never call it from ready().
void unwatchInWindow(WindowHandle window, int fd);

// The windows and watches of a process meet in one list, also when this platform code is linked
// into a program and again into a shared library it loads. Such a library exports, as the C
// function "platform_local_windows" taking nothing and returning void*, a call to this; every
// copy of the code in the process then uses the library's list.
void* offerWindowList();

}  // namespace platform
