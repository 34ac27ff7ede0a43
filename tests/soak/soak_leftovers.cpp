// soak-leftovers: what the shared region "ModbusOCXMapObj" and the library's connection table
// "RiruruRapObj" hold right now, one line per item, for the soak run's leak check:
//   server <window> live|gone|none
//   slot <n> holder <window> live|gone|unknown notify <window> code <code>
//   slots-taken <count>
//   record <id> owner <pid> live|gone
//   records-in-use <count>            (or "table absent" when no process has the table open)
#include <cstdio>

#include "core/process_token.h"
#include "core/shared_table.h"
#include "platform/named_lock.h"
#include "platform/shared_memory.h"
#include "server/protocol/shared_region.h"

namespace {

const char* liveness(platform::WindowHandle window) {
  if (window == 0) return "unknown";
  return platform::isWindow(window) ? "live" : "gone";
}

bool inspectRegion() {
  auto region = torvex::protocol::SharedRegion::open();
  if (!region) {
    std::fprintf(stderr, "soak-leftovers: cannot open the shared message region\n");
    return false;
  }
  const platform::WindowHandle server = region->serverWindow();
  std::printf("server %u %s\n", server, server == 0 ? "none" : liveness(server));
  int taken = 0;
  for (uint32_t slot = 0; slot < torvex::protocol::kSlotCount; ++slot) {
    if (!region->isTaken(slot)) continue;
    ++taken;
    const auto& entry = region->slot(slot);
    const auto stamp = region->stamp(slot);
    const platform::WindowHandle holder = stamp ? stamp->holder : 0;
    std::printf("slot %u holder %u %s notify %u code %u\n", slot, holder, liveness(holder),
                entry.notifyWindow,
                static_cast<unsigned>(entry.message.header.code));
  }
  std::printf("slots-taken %d\n", taken);
  return true;
}

bool inspectTable() {
  auto lock = platform::NamedLock::open(brennix::kTableLockName);
  if (!lock) return false;
  platform::NamedLockGuard guard(*lock);
  bool created = false;
  auto memory = platform::SharedMemory::openOrCreate(brennix::kTableName,
                                                     sizeof(brennix::SharedTable), created);
  if (!memory || memory->size() < sizeof(brennix::SharedTable)) return false;
  if (created) {
    // Nobody holds the table: it goes again with this process.
    std::printf("table absent\nrecords-in-use 0\n");
    return true;
  }
  const auto& table = *static_cast<const brennix::SharedTable*>(memory->data());
  int inUse = 0;
  for (int index = 0; index < MB_CONNECTIONS; ++index) {
    const brennix::ConnectionRecord& record = table.records[index];
    if (record.inUse.load() == 0) continue;
    ++inUse;
    const brennix::ProcessToken owner{record.ownerPid.load(), record.ownerStartTime.load()};
    std::printf("record %d owner %d %s\n", index + 1, static_cast<int>(owner.pid),
                brennix::isRunning(owner) ? "live" : "gone");
  }
  std::printf("records-in-use %d\n", inUse);
  return true;
}

}  // namespace

int main() {
  const bool region = inspectRegion();
  const bool table = inspectTable();
  return region && table ? 0 : 1;
}
