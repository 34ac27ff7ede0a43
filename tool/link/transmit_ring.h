// The queue of pending governor requests: a ring of 256 positions (0..255) of which 255 hold
// entries; RingHead is the newest entry, RingTail the position before the oldest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct RingEntry {
  int16_t ParamIndex = 0;
  int32_t RequestCode = 0;
};

class TransmitRing {
 public:
  static constexpr int kPositions = 256;
  static constexpr int kUsablePlaces = kPositions - 1;

  // The start-up state: one entry at position 1, the identification read (code 7).
  TransmitRing() { ResetToIdentification(); }

  // RingTail 0, RingHead 1, entry 1 = {0, 7}, RingCount 1.
  void ResetToIdentification();

  // Appends an entry. False when the ring is full: nothing is stored and head, tail and count
  // are as before.
  bool Append(RingEntry entry);

  // Takes the oldest entry (the scheduler's step). False when the ring is empty.
  bool TakeNext(RingEntry& entry);

  bool Empty() const { return RingTail == RingHead; }
  // Entries between tail and head.
  int Pending() const;
  const RingEntry& At(int position) const { return entries_[static_cast<std::size_t>(position)]; }

  int16_t RingHead = 1;
  int16_t RingTail = 0;
  // Counts entries added and is decremented by the scheduler on idle ticks (the poll trigger).
  int16_t RingCount = 1;

 private:
  // Positions 0..255 are used; 256 is never written.
  std::array<RingEntry, kPositions + 1> entries_{};
};
