/*
 * Looks at all 64 slots and frees one only when two sweeps in a row see the same stamp with a dead
 * holder window.
 */
#include "server/protocol/slot_reclaimer.h"

namespace torvex::protocol {

int SlotReclaimer::sweep() {
  int freed = 0;
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    std::optional<SharedRegion::Stamp>& before = goneBefore_[slot];
    const auto now = region_.stamp(slot);
    if (!now || now->holder == 0 || platform::isWindow(now->holder)) {
      before.reset();
      continue;
    }
    if (before == now) {
      if (region_.freeIfStill(slot, now->generation)) ++freed;
      before.reset();
    } else {
      before = now;
    }
  }
  return freed;
}

}  // namespace torvex::protocol
