// The shared region "ModbusOCXMapObj" (server window, 64 slot flags, 64 message slots) and the
// slot allocation under the lock "OCXMsgLock", used alike by the server and its clients.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/message_window.h"
#include "platform/named_lock.h"
#include "platform/shared_memory.h"
#include "server/protocol/message_record.h"

namespace torvex::protocol {

constexpr char kRegionName[] = "ModbusOCXMapObj";
constexpr char kLockName[] = "OCXMsgLock";
constexpr uint32_t kSlotCount = 64;

struct Slot {
  uint32_t notifyWindow;  // window that is to receive the message held in this slot
  // Window of the process that is to free the slot: its taker until the message is posted, then
  // the receiver (0 = not known). Lets the server free the slots of processes that died.
  uint32_t holder;
  MessageRecord message;
};

struct Region {
  uint32_t serverWindow;  // the running server's main window; 0 = none
  uint32_t slotInUse[kSlotCount];
  Slot slotEntries[kSlotCount];  // "slots" is a keyword to Qt
};

static_assert(sizeof(Slot) == 520);
static_assert(offsetof(Slot, message) == 8);
static_assert(sizeof(Region) == 33540);
static_assert(offsetof(Region, slotInUse) == 4);
static_assert(offsetof(Region, slotEntries) == 260);

constexpr bool isValidSlot(uint32_t slot) { return slot < kSlotCount; }

class SharedRegion {
 public:
  // Opens the lock and the region, creating them when needed; a region this call created gets
  // all its slot flags cleared under the lock. Null when either cannot be opened.
  static std::unique_ptr<SharedRegion> open();

  bool created() const { return created_; }
  platform::NamedLock& lock() { return *lock_; }

  // Takes the first free slot under the lock, with `holder` (the taker's own window) recorded
  // as the window that is to free it. Empty when all 64 are taken.
  std::optional<uint32_t> takeSlot(platform::WindowHandle holder = 0);
  // Passes a taken slot to `receiver` (recorded as the window that is to free it) and posts its
  // number there. A slot that cannot be posted is given back; false then.
  bool postSlot(uint32_t slot, platform::WindowHandle receiver);
  // Gives a slot back (outside the lock: a taken slot has exactly one owner).
  void freeSlot(uint32_t slot);
  bool isTaken(uint32_t slot) const;
  // The window that is to free a taken slot (0 = not known).
  platform::WindowHandle holder(uint32_t slot) const;

  Slot& slot(uint32_t index) { return region_->slotEntries[index]; }

  platform::WindowHandle serverWindow() const;
  void setServerWindow(platform::WindowHandle window);

  // The raw 33540 bytes, for checks that the region is left unchanged.
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(region_); }

 private:
  SharedRegion(std::unique_ptr<platform::NamedLock> lock,
               std::unique_ptr<platform::SharedMemory> memory, bool created);
  std::unique_ptr<platform::NamedLock> lock_;
  std::unique_ptr<platform::SharedMemory> memory_;
  Region* region_;
  bool created_;
};

}  // namespace torvex::protocol
