// The shared region "ModbusOCXMapObj" (server window, 64 slot flags, 64 message slots) and the
// slot allocation under the lock "OCXMsgLock", used alike by the server and its clients. Beside
// it lies a record of our own, "OCXSlotHolders", naming who is to free each slot that our side
// handed out, so that the server can give back the slots of processes that died.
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
  uint32_t reserved;      // belongs to the clients: never read or written here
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

constexpr char kHolderRecordName[] = "OCXSlotHolders";

// Each time our side takes a slot or hands it to a receiver it stamps the slot: a new
// generation, never used before, goes both into the slot's flag (a nonzero value, so the slot
// still reads as taken) and into this record together with the window that is now to free the
// slot. A client that follows the message protocol without knowing this record takes a slot by
// writing its own nonzero flag value; the flag then no longer matches the record, and the slot
// is not judged by it.
struct HolderRecord {
  uint32_t nextGeneration;
  struct Entry {
    uint32_t generation;  // the flag value of the stamp; 0 = never stamped
    uint32_t holder;      // window that is to free the slot (0 = not known)
  } entries[kSlotCount];
};

// Generations have the top bit set: a client writing 1 (or any small count) never matches one.
constexpr uint32_t kGenerationBit = 0x80000000u;

class SharedRegion {
 public:
  // Opens the lock and the region, creating them when needed; a region this call created gets
  // all its slot flags cleared under the lock. Null when either cannot be opened.
  static std::unique_ptr<SharedRegion> open();

  bool created() const { return created_; }
  platform::NamedLock& lock() { return *lock_; }

  // Takes the first free slot under the lock, stamped with `holder` (the taker's own window) as
  // the window that is to free it. Empty when all 64 are taken.
  std::optional<uint32_t> takeSlot(platform::WindowHandle holder = 0);
  // Passes a taken slot to `receiver` (stamped as the window that is to free it) and posts its
  // number there. A slot that cannot be posted is given back; false then.
  bool postSlot(uint32_t slot, platform::WindowHandle receiver);
  // Gives a slot back (outside the lock: a taken slot has exactly one owner).
  void freeSlot(uint32_t slot);
  bool isTaken(uint32_t slot) const;

  // What our record says of a taken slot: its flag value and the window that is to free it. Empty
  // when the slot is free or its flag is not the record's stamp (taken by a client that does not
  // keep the record): nobody here knows who holds it.
  struct Stamp {
    uint32_t generation;
    platform::WindowHandle holder;
    bool operator==(const Stamp&) const = default;
  };
  std::optional<Stamp> stamp(uint32_t slot) const;
  // Frees the slot only while its flag still holds `generation` (it has not changed hands since).
  bool freeIfStill(uint32_t slot, uint32_t generation);

  Slot& slot(uint32_t index) { return region_->slotEntries[index]; }

  platform::WindowHandle serverWindow() const;
  void setServerWindow(platform::WindowHandle window);

  // The raw 33540 bytes, for checks that the region is left unchanged.
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(region_); }

 private:
  SharedRegion(std::unique_ptr<platform::NamedLock> lock,
               std::unique_ptr<platform::SharedMemory> memory,
               std::unique_ptr<platform::SharedMemory> holderMemory, bool created);
  void stampSlot(uint32_t slot, platform::WindowHandle holder);

  std::unique_ptr<platform::NamedLock> lock_;
  std::unique_ptr<platform::SharedMemory> memory_;
  std::unique_ptr<platform::SharedMemory> holderMemory_;
  Region* region_;
  HolderRecord* holders_;
  bool created_;
};

}  // namespace torvex::protocol
