#include "platform/local_windows.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace platform::local_windows {
namespace {

// The lock guards the map only: what is done with a window is done outside it.
struct List {
  std::mutex mutex;
  std::unordered_map<WindowHandle, std::shared_ptr<LocalWindow>> windows;
};

List* made = nullptr;

// A child forked from the process has copies of its windows, not the windows: it forgets them,
// so that its posts go by name and find a window gone once its owner has closed it. The fork
// waits for a change of the list under way, so the child never inherits it locked.
void lockForFork() { made->mutex.lock(); }
void unlockAfterFork() { made->mutex.unlock(); }
void forgetInChild() {
  made->windows.clear();
  made->mutex.unlock();
}

// Never destroyed, so that a window or a watch that goes while the process exits still finds it.
List& ownList() {
  static List* own = [] {
    made = new List;
    pthread_atfork(lockForFork, unlockAfterFork, forgetInChild);
    return made;
  }();
  return *own;
}

// One list per process. This library is linked into programs and also into a shared library
// they load (libbrennix), each with its own copy of this code: a copy takes the list that the
// process offers under kListOffer (exported by the shared library), so that a window made by the
// program and a watch made by the library meet; a process that offers none uses its own.
List& list() {
  static List* shared = [] {
    using Offer = void* (*)();
    const auto offer = reinterpret_cast<Offer>(dlsym(RTLD_DEFAULT, kListOffer));
    return offer != nullptr ? static_cast<List*>(offer()) : &ownList();
  }();
  return *shared;
}

std::shared_ptr<LocalWindow> find(WindowHandle window) {
  List& shared = list();
  const std::lock_guard<std::mutex> lock(shared.mutex);
  const auto found = shared.windows.find(window);
  return found != shared.windows.end() ? found->second : nullptr;
}

}  // namespace

void add(WindowHandle window, std::shared_ptr<LocalWindow> local) {
  List& shared = list();
  const std::lock_guard<std::mutex> lock(shared.mutex);
  shared.windows[window] = std::move(local);
}

void remove(WindowHandle window) {
  std::shared_ptr<LocalWindow> local;
  {
    List& shared = list();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    const auto found = shared.windows.find(window);
    if (found == shared.windows.end()) return;
    local = std::move(found->second);
    shared.windows.erase(found);
  }
  local->watches.close(window);
}

Post post(WindowHandle window, const void* record, size_t size) {
  const std::shared_ptr<LocalWindow> local = find(window);
  if (!local) return Post::NotListed;
  for (;;) {
    const ssize_t written = ::write(local->postFd.get(), record, size);
    if (written == static_cast<ssize_t>(size)) return Post::Written;
    if (written < 0 && errno == EINTR) continue;
    return Post::Refused;
  }
}

}  // namespace platform::local_windows

namespace platform {

void* offerWindowList() { return &local_windows::ownList(); }

bool watchInWindow(WindowHandle window, int fd, WindowWatch& watch) {
  const std::shared_ptr<local_windows::LocalWindow> local = local_windows::find(window);
  return local && local->watches.add(fd, watch);
}

void unwatchInWindow(WindowHandle window, int fd) {
  const std::shared_ptr<local_windows::LocalWindow> local = local_windows::find(window);
  if (local) local->watches.remove(fd);
}

}  // namespace platform
