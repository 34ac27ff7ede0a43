/*
 * Keeps request entries in a ring whose head and tail wrap from 255 to 0. One position always
 * stays free, so that a full ring can be told from an empty one.
 */
#include "tool/link/transmit_ring.h"

namespace {

int16_t NextPosition(int16_t position) {
  return static_cast<int16_t>(position + 1 > TransmitRing::kPositions - 1 ? 0 : position + 1);
}

}  // namespace

void TransmitRing::ResetToIdentification() {
  RingTail = 0;
  RingHead = 1;
  entries_[1] = RingEntry{0, 7};
  RingCount = 1;
}

bool TransmitRing::Append(RingEntry entry) {
  const int16_t next = NextPosition(RingHead);
  // If head would reach tail, the ring is full with 255 entries.
  if (next == RingTail) return false;
  RingHead = next;
  entries_[static_cast<std::size_t>(RingHead)] = entry;
  ++RingCount;
  return true;
}

bool TransmitRing::TakeNext(RingEntry& entry) {
  if (Empty()) return false;
  // The count is left alone here, since the scheduler keeps it.
  RingTail = NextPosition(RingTail);
  entry = entries_[static_cast<std::size_t>(RingTail)];
  return true;
}

int TransmitRing::Pending() const {
  const int distance = RingHead - RingTail;
  // A wrapped ring adds the ring size: head 2 and tail 250 give -248 + 256 = 8.
  return distance >= 0 ? distance : distance + kPositions;
}
