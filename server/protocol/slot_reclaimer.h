// Gives back the message slots of processes that died holding them: a client killed with slots
// it took and never posted, or with replies it never collected, and a server killed with
// requests it never read. Without this the 64 slots run out for good.
#pragma once

#include <array>

#include "server/protocol/shared_region.h"

namespace torvex::protocol {

class SlotReclaimer {
 public:
  explicit SlotReclaimer(SharedRegion& region) : region_(region) {}

  // One look at the slot table. A taken slot whose holder window is gone is freed when the
  // previous look found it taken by the same gone holder too, so a slot that is being handed
  // over at the very moment of a look is never freed under its new owner. Slots of unknown
  // holder (0) are left alone. Returns the number of slots freed.
  int sweep();

 private:
  SharedRegion& region_;
  std::array<platform::WindowHandle, kSlotCount> goneBefore_{};  // 0 = holder was alive
};

}  // namespace torvex::protocol
