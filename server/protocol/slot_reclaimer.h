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

  // One look at the slot table. A slot is freed only when our holder record vouches for it (its
  // flag still holds the stamp of our record, so nobody took it since), the window that is to
  // free it is gone, and the previous look found the very same stamp with its holder gone too: a
  // slot that is being handed over at the moment of a look is never freed under its new owner.
  // Slots taken by clients that do not keep the record, and slots of unknown holder (0), are
  // left alone. Returns the number of slots freed.
  int sweep();

 private:
  SharedRegion& region_;
  // The stamp each slot had at the previous look when its holder was gone.
  std::array<std::optional<SharedRegion::Stamp>, kSlotCount> goneBefore_{};
};

}  // namespace torvex::protocol
