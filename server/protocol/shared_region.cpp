#include "server/protocol/shared_region.h"

#include <atomic>

namespace torvex::protocol {

namespace {

// The flags and the server window are read and written by several processes; atomic_ref keeps
// each access whole and orders the slot's contents before the flag that hands it over.
uint32_t load(const uint32_t& word) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(word)).load(std::memory_order_acquire);
}

void store(uint32_t& word, uint32_t value) {
  std::atomic_ref<uint32_t>(word).store(value, std::memory_order_release);
}

}  // namespace

SharedRegion::SharedRegion(std::unique_ptr<platform::NamedLock> lock,
                           std::unique_ptr<platform::SharedMemory> memory,
                           std::unique_ptr<platform::SharedMemory> holderMemory, bool created)
    : lock_(std::move(lock)),
      memory_(std::move(memory)),
      holderMemory_(std::move(holderMemory)),
      region_(static_cast<Region*>(memory_->data())),
      holders_(static_cast<HolderRecord*>(holderMemory_->data())),
      created_(created) {}

std::unique_ptr<SharedRegion> SharedRegion::open() {
  auto lock = platform::NamedLock::open(kLockName);
  if (!lock) return nullptr;
  bool created = false;
  auto memory = platform::SharedMemory::openOrCreate(kRegionName, sizeof(Region), created);
  if (!memory || memory->size() < sizeof(Region)) return nullptr;
  bool holdersCreated = false;
  auto holderMemory = platform::SharedMemory::openOrCreate(kHolderRecordName,
                                                           sizeof(HolderRecord), holdersCreated);
  if (!holderMemory || holderMemory->size() < sizeof(HolderRecord)) return nullptr;
  std::unique_ptr<SharedRegion> region(
      new SharedRegion(std::move(lock), std::move(memory), std::move(holderMemory), created));
  if (created) {
    platform::NamedLockGuard guard(region->lock());
    for (uint32_t& flag : region->region_->slotInUse) store(flag, 0);
  }
  return region;
}

// The record is written before the flag, so whoever sees the flag sees the stamp that goes with
// it. Generations are unique among all processes: the counter lives in the record itself.
void SharedRegion::stampSlot(uint32_t slot, platform::WindowHandle holder) {
  const uint32_t count =
      std::atomic_ref<uint32_t>(holders_->nextGeneration).fetch_add(1, std::memory_order_relaxed);
  const uint32_t generation = kGenerationBit | count;
  HolderRecord::Entry& entry = holders_->entries[slot];
  store(entry.holder, holder);
  store(entry.generation, generation);
  store(region_->slotInUse[slot], generation);
}

std::optional<uint32_t> SharedRegion::takeSlot(platform::WindowHandle holder) {
  platform::NamedLockGuard guard(*lock_);
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    if (load(region_->slotInUse[i]) == 0) {
      stampSlot(i, holder);
      return i;
    }
  }
  return std::nullopt;
}

// The slot is stamped afresh for its receiver, also one that a client took without stamping it
// (a refused request handed back): from here on our record knows who is to free it.
bool SharedRegion::postSlot(uint32_t slot, platform::WindowHandle receiver) {
  if (!isValidSlot(slot)) return false;
  stampSlot(slot, receiver);
  if (platform::postMessage(receiver, platform::WM_USER, slot, 0)) return true;
  freeSlot(slot);
  return false;
}

std::optional<SharedRegion::Stamp> SharedRegion::stamp(uint32_t slot) const {
  if (!isValidSlot(slot)) return std::nullopt;
  const uint32_t flag = load(region_->slotInUse[slot]);
  if (flag == 0) return std::nullopt;
  const HolderRecord::Entry& entry = holders_->entries[slot];
  const platform::WindowHandle holder = load(entry.holder);
  if (load(entry.generation) != flag) return std::nullopt;
  return Stamp{flag, holder};
}

bool SharedRegion::freeIfStill(uint32_t slot, uint32_t generation) {
  if (!isValidSlot(slot) || generation == 0) return false;
  return std::atomic_ref<uint32_t>(region_->slotInUse[slot])
      .compare_exchange_strong(generation, 0, std::memory_order_acq_rel);
}

void SharedRegion::freeSlot(uint32_t slot) {
  if (isValidSlot(slot)) store(region_->slotInUse[slot], 0);
}

bool SharedRegion::isTaken(uint32_t slot) const {
  return isValidSlot(slot) && load(region_->slotInUse[slot]) != 0;
}

platform::WindowHandle SharedRegion::serverWindow() const { return load(region_->serverWindow); }

void SharedRegion::setServerWindow(platform::WindowHandle window) {
  store(region_->serverWindow, window);
}

}  // namespace torvex::protocol
