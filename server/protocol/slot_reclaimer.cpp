#include "server/protocol/slot_reclaimer.h"

namespace torvex::protocol {

int SlotReclaimer::sweep() {
  int freed = 0;
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    platform::WindowHandle& before = goneBefore_[slot];
    const platform::WindowHandle holder = region_.isTaken(slot) ? region_.holder(slot) : 0;
    if (holder == 0 || platform::isWindow(holder)) {
      before = 0;
      continue;
    }
    if (before == holder) {
      region_.freeSlot(slot);
      before = 0;
      ++freed;
    } else {
      before = holder;
    }
  }
  return freed;
}

}  // namespace torvex::protocol
