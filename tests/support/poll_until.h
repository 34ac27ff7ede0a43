// A bounded wait on a condition that nothing announces (a file, another process's state): the
// condition is tested every `interval` until it holds or `timeout` has passed.
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// True as soon as `done` holds; false when it still does not after `timeout`.
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(10));

}  // namespace testsupport
