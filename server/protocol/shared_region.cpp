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
                           std::unique_ptr<platform::SharedMemory> memory, bool created)
    : lock_(std::move(lock)),
      memory_(std::move(memory)),
      region_(static_cast<Region*>(memory_->data())),
      created_(created) {}

std::unique_ptr<SharedRegion> SharedRegion::open() {
  auto lock = platform::NamedLock::open(kLockName);
  if (!lock) return nullptr;
  bool created = false;
  auto memory = platform::SharedMemory::openOrCreate(kRegionName, sizeof(Region), created);
  if (!memory || memory->size() < sizeof(Region)) return nullptr;
  std::unique_ptr<SharedRegion> region(
      new SharedRegion(std::move(lock), std::move(memory), created));
  if (created) {
    platform::NamedLockGuard guard(region->lock());
    for (uint32_t& flag : region->region_->slotInUse) store(flag, 0);
  }
  return region;
}

// The holder is written before the flag, so whoever sees the slot taken sees who holds it.
std::optional<uint32_t> SharedRegion::takeSlot(platform::WindowHandle holder) {
  platform::NamedLockGuard guard(*lock_);
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    if (load(region_->slotInUse[i]) == 0) {
      store(region_->slotEntries[i].holder, holder);
      store(region_->slotInUse[i], 1);
      return i;
    }
  }
  return std::nullopt;
}

bool SharedRegion::postSlot(uint32_t slot, platform::WindowHandle receiver) {
  if (!isValidSlot(slot)) return false;
  store(region_->slotEntries[slot].holder, receiver);
  if (platform::postMessage(receiver, platform::WM_USER, slot, 0)) return true;
  freeSlot(slot);
  return false;
}

platform::WindowHandle SharedRegion::holder(uint32_t slot) const {
  return isValidSlot(slot) ? load(region_->slotEntries[slot].holder) : 0;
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
